// The record navigator's actions without its window: a data source over a
// table keyed by a text identifier, host fields bound to it, and the
// actions' events with the host's replies.

#include "levyhall/navigation/konactions.h"

#include "platform/db/datasource.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class KonActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db().executeScript("CREATE TABLE Lots (LotID VARCHAR(10) COLLATE NOCASE PRIMARY KEY NOT NULL,"
                           " Name VARCHAR(25) COLLATE NOCASE)");
        for (const char* id : {"A0", "Z9"})
            db().execute("Insert Into Lots (LotID, Name) Values (?, 'x')", {QString::fromLatin1(id)});
        dao.setConnection(db());
        dao.setRecordSource("Select * From Lots Order By LotID");
        dao.refresh();
        KonBoundFields::of(&dao)->bind(&txtLotID, QStringLiteral("LotID"));
        KonBoundFields::of(&dao)->bind(&txtName, QStringLiteral("Name"));
        actions.setDataSource(&dao);
        actions.Options().IDField = QStringLiteral("LotID");
        auto id = [](const KonIdField& f) { return f.Value().toString(); };
        QObject::connect(&actions, &KonActions::BeforeSave, [=, this](const KonIdField& f) {
            events << "BeforeSave:" + id(f);
            if (!answer.isEmpty())
                actions.SetReply(answer);
        });
        QObject::connect(&actions, &KonActions::AfterSave, [=, this](const KonIdField& f) { events << "AfterSave:" + id(f); });
        QObject::connect(&actions, &KonActions::AfterAdd, [this](const QVariant& v) {
            events << "AfterAdd:" + (v.isNull() ? QStringLiteral("<null>") : v.toString());
        });
        actions.GetRecordCount();
    }

    lh::db::Connection& db() { return sdb.db(); }
    QString current() { return dao.recordset().value(QStringLiteral("LotID")).toString(); }
    qint64 count() { return db().value("Select Count(*) From Lots").toLongLong(); }

    // Adds a record and types its identifier and name into the bound fields.
    void addTyped(const QString& lotId, const QString& name)
    {
        actions.Run(QStringLiteral("Add"));
        ASSERT_EQ(dao.recordset().editMode(), lh::db::EditMode::AddNew);
        EXPECT_TRUE(actions.AddingRecord());
        EXPECT_EQ(txtLotID.text(), "");
        txtLotID.setText(lotId);
        txtName.setText(name);
        events.clear();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    lh::db::DataSource dao;
    QLineEdit txtLotID;
    QLineEdit txtName;
    KonActions actions;
    QStringList events;
    QString answer;
};

TEST_F(KonActionsTest, SaveOfANewRecordTakesTheIdentifierTypedIntoItsBoundField)
{
    addTyped("M5", "Typed");
    actions.Run(QStringLiteral("Save"));
    EXPECT_EQ(events, QStringList({"BeforeSave:M5", "AfterAdd:M5"}));
    EXPECT_EQ(db().value("Select Name From Lots Where LotID='M5'").toString(), "Typed");
    // Found again after the refresh: the navigator stands on the new record.
    EXPECT_EQ(current(), "M5");
    EXPECT_EQ(txtName.text(), "Typed");
    EXPECT_FALSE(actions.AddingRecord());
    EXPECT_FALSE(actions.Saving());
    EXPECT_EQ(actions.RecordCount(), 3);
}

TEST_F(KonActionsTest, AVetoedOrFailedSaveLeavesTheNewRecordPendingWithWhatWasTyped)
{
    addTyped("A0", "Twin"); // the identifier of a record already there
    answer = "cancel";
    actions.Run(QStringLiteral("Save"));
    EXPECT_EQ(events, QStringList({"BeforeSave:A0"}));
    EXPECT_EQ(actions.Reply(), "");
    EXPECT_EQ(dao.recordset().editMode(), lh::db::EditMode::AddNew);
    EXPECT_EQ(count(), 2);

    // Accepted, the engine refuses the duplicate: the error reaches the
    // caller, nothing is written and nothing typed is lost.
    answer.clear();
    try {
        actions.Run(QStringLiteral("Save"));
        ADD_FAILURE() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3022);
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(dao.recordset().editMode(), lh::db::EditMode::AddNew);
    EXPECT_EQ(txtLotID.text(), "A0");

    txtLotID.setText("B1");
    events.clear();
    actions.Run(QStringLiteral("Save"));
    EXPECT_EQ(events, QStringList({"BeforeSave:B1", "AfterAdd:B1"}));
    EXPECT_EQ(current(), "B1");
    EXPECT_EQ(db().value("Select Name From Lots Where LotID='B1'").toString(), "Twin");
}

TEST_F(KonActionsTest, TheAutomaticSaveOfANewRecordTakesItsTypedIdentifierToo)
{
    actions.Options().AutoSave = true;
    addTyped("M5", "Auto");
    actions.Run(QStringLiteral("Next"));
    EXPECT_EQ(events, QStringList({"BeforeSave:M5", "AfterAdd:M5"}));
    EXPECT_EQ(db().value("Select Name From Lots Where LotID='M5'").toString(), "Auto");
    EXPECT_FALSE(actions.AddingRecord());
}

TEST_F(KonActionsTest, SaveOfAnExistingRecordWritesItsBoundFieldsAndFindsItAgain)
{
    actions.Run(QStringLiteral("Next"));
    ASSERT_EQ(current(), "Z9");
    txtName.setText("Renamed");
    events.clear();
    actions.Run(QStringLiteral("Save"));
    EXPECT_EQ(events, QStringList({"BeforeSave:Z9", "AfterSave:Z9"}));
    EXPECT_EQ(db().value("Select Name From Lots Where LotID='Z9'").toString(), "Renamed");
    EXPECT_EQ(current(), "Z9");
}

TEST_F(KonActionsTest, ABoxItsColumnCannotTakeStopsSaveAndTheAutomaticSaveBeforeAnyFieldIsWritten)
{
    // A box beside its caption, as on a screen.
    QWidget host;
    auto* grid = new QGridLayout(&host);
    grid->addWidget(new QLabel(QStringLiteral("Lot &Name:"), &host), 0, 0);
    auto* name = new QLineEdit(&host);
    grid->addWidget(name, 0, 1);
    KonBoundFields::of(&dao)->bind(name, QStringLiteral("Name"));
    ASSERT_EQ(current(), "A0");
    const QString tooLong(26, u'n');
    const QStringList says{QStringLiteral("Lot Name holds at most 25 characters.")};

    // Save, and leaving the record with the automatic save on.
    for (const char* action : {"Save", "Next"}) {
        SCOPED_TRACE(action);
        actions.Options().AutoSave = QLatin1String(action) == QLatin1String("Next");
        prompts.asked.clear();
        txtName.setText(QStringLiteral("typed too"));
        name->setText(tooLong);
        actions.Run(QString::fromLatin1(action));
        EXPECT_EQ(prompts.messages(), says);
        EXPECT_TRUE(events.isEmpty()); // the host is not asked about a record that cannot be written
        EXPECT_EQ(current(), "A0");
        EXPECT_EQ(dao.recordset().editMode(), lh::db::EditMode::None);
        EXPECT_EQ(db().value("Select Name From Lots Where LotID='A0'").toString(), "x");
        EXPECT_EQ(name->text(), tooLong);
        EXPECT_EQ(txtName.text(), "typed too");
    }

    // Mended to exactly the column's 25 characters, the record is written
    // and the automatic save moves on.
    const QString exactly(25, u'e');
    name->setText(exactly);
    txtName.setText(exactly);
    prompts.asked.clear();
    actions.Run(QStringLiteral("Next"));
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_EQ(db().value("Select Name From Lots Where LotID='A0'").toString(), exactly);
    EXPECT_EQ(current(), "Z9");
}

} // namespace
