/*
 * Checks cScreenStack as a last-in, first-out list of screen-name and search-ID pairs. It covers
 * equal pairs, search IDs of any QVariant type, and the empty stack.
 */
#include "levyhall/shell/screenstack.h"
#include "platform/runtime/error.h"

#include <gtest/gtest.h>

TEST(ScreenStack, TwoPairsComeBackInReverseOrder)
{
    cScreenStack st;
    st.Push("Parcels", "01-001-001.0-001.00");
    st.Push("Payments", 17);
    // The repeated pair is kept as well: Count shows four entries, so duplicates are not merged.
    st.Push("Payments", 17);
    st.Push("BankDeposits", 4);
    ASSERT_EQ(st.Count(), 4);
    EXPECT_EQ(st.Pop()->ScreenName, "BankDeposits");
    EXPECT_EQ(st.Pop()->SearchID.toInt(), 17);
    EXPECT_EQ(st.Pop()->ScreenName, "Payments");
    auto first = st.Pop();
    EXPECT_EQ(first->ScreenName, "Parcels");
    EXPECT_EQ(first->SearchID.toString(), "01-001-001.0-001.00");
    EXPECT_EQ(st.Count(), 0);
}

TEST(ScreenStack, EmptyCases)
{
    cScreenStack st;
    st.Clear();
    EXPECT_EQ(st.Count(), 0);
    // Popping an empty stack throws lh::Error instead of returning an empty entry.
    EXPECT_THROW(st.Pop(), lh::Error);
    // Push returns the stored entry, and an invalid QVariant is kept as given.
    auto e = st.Push("Refunds", QVariant());
    EXPECT_FALSE(e->SearchID.isValid());
    st.Push("Parcels", "x");
    st.Clear();
    EXPECT_EQ(st.Count(), 0);
}
