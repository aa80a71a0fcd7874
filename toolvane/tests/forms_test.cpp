// Form helpers and the window/control state kept in the settings store.

#include "toolvane/brennafunctions.h"
#include "toolvane/formstate.h"
#include "toolvane/formsutil.h"
#include "toolvane/toolbarpictures.h"

#include "platform/runtime/error.h"
#include "platform/settings/keptsettings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDataWidgetMapper>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

using lh::test::ScratchDir;
using lh::test::ScratchSettings;

namespace {

// The settings application every test here reads and writes through.
const lh::SettingsApp& App = lh::kept::Gridwell;

// frmX: a tab control with three tabs, two check boxes (one tristate) and
// the option array optSort 0..2.
struct SampleForm {
    // The unique_ptr deletes the top-level widget, and with it every child control, when the
    // sample goes out of scope. The raw pointers below are children it owns.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QTabWidget* tabs = nullptr;
    QCheckBox* chkA = nullptr;
    QCheckBox* chkB = nullptr;
    // The option buttons get no object names. setControlIndex makes each one member i of the array
    // optSort.
    QRadioButton* opt[3] = {};

    // The default name frmX is the settings section the tests read back.
    explicit SampleForm(const QString& name = QStringLiteral("frmX"))
    {
        form->setObjectName(name);
        auto* layout = new QVBoxLayout(form.get());
        tabs = new QTabWidget(form.get());
        tabs->setObjectName(QStringLiteral("tabMain"));
        for (int i = 0; i < 3; ++i)
            tabs->addTab(new QWidget, QStringLiteral("Tab %1").arg(i));
        layout->addWidget(tabs);
        chkA = new QCheckBox(QStringLiteral("A"), form.get());
        chkA->setObjectName(QStringLiteral("chkA"));
        chkB = new QCheckBox(QStringLiteral("B"), form.get());
        chkB->setObjectName(QStringLiteral("chkB"));
        chkB->setTristate(true);
        layout->addWidget(chkA);
        layout->addWidget(chkB);
        for (int i = 0; i < 3; ++i) {
            opt[i] = new QRadioButton(form.get());
            tv::setControlIndex(opt[i], QStringLiteral("optSort"), i);
            layout->addWidget(opt[i]);
        }
        form->resize(320, 240);
    }
    // Lets tests write saved->setGeometry(...) as if the sample were a widget pointer.
    QWidget* operator->() const { return form.get(); }
    QWidget* get() const { return form.get(); }
};

QString stored(const QString& section, const QString& key)
{
    return lh::test::storedSetting(App, section, key, QStringLiteral("<none>"));
}

class FormsTest : public ::testing::Test {
protected:
    ScratchSettings settings;
    lh::test::ScriptedPrompter prompter;
    BrennaFunctions bf;
    // Each test gets a scratch settings store and a scripted prompter. bf is given its settings
    // application, which the FormPos calls require.
    void SetUp() override { bf.setSettingsApp(App); }
};

} // namespace

// ---- window position ----------------------------------------------------------

TEST_F(FormsTest, FormPosIsStoredInTwipsAndRestoredOnASizableForm)
{
    SampleForm saved;
    saved->setGeometry(40, 50, 300, 200);
    bf.SaveFormPos(saved.get());

    const QRect outer = tv::outerRect(saved.get());
    EXPECT_EQ(stored("frmX", "Window State"), "0");
    // Outer frame coordinates are stored times 15, so a left edge at 40 px would be stored as 600.
    EXPECT_EQ(stored("frmX", "Window X"), QString::number(outer.x() * 15));
    EXPECT_EQ(stored("frmX", "Window Y"), QString::number(outer.y() * 15));
    EXPECT_EQ(stored("frmX", "Window W"), QString::number(outer.width() * 15));
    EXPECT_EQ(stored("frmX", "Window H"), QString::number(outer.height() * 15));
    // keys and sections read back in another case
    EXPECT_EQ(lh::test::storedSetting(App, "FRMX", "window w"), QString::number(outer.width() * 15));

    // A different letter case still finds the frmX section. A sizable form gets both its place and
    // its size back.
    SampleForm restored(QStringLiteral("FrmX"));
    restored->setGeometry(5, 5, 350, 260);
    bf.GetFormPos(restored.get());
    EXPECT_EQ(tv::outerRect(restored.get()), outer);
}

TEST_F(FormsTest, FixedSizeFormGetsItsPositionOnlyAndAStoredZeroLeavesAnEdge)
{
    lh::test::storeSetting(App, "frmFixed", "Window X", "0");
    lh::test::storeSetting(App, "frmFixed", "Window Y", QString::number(70 * 15));
    lh::test::storeSetting(App, "frmFixed", "Window W", QString::number(400 * 15));
    lh::test::storeSetting(App, "frmFixed", "Window H", QString::number(300 * 15));

    QWidget form;
    form.setObjectName("frmFixed");
    form.setFixedSize(200, 100);
    form.move(33, 44);
    bf.GetFormPos(&form);
    // A stored left of 0 is not applied, so x stays 33. The stored top of 70 px is applied, and
    // the fixed size is not changed.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(33, 70)); // left 0 stored: kept
    EXPECT_EQ(form.size(), QSize(200, 100));
}

TEST_F(FormsTest, RestoredWindowStaysInsideTheAvailableScreenArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored values put the window past the right edge, far above the top and wider than the area.
    // Restoring trims the width to the area and moves the window inside, while the 150 px height
    // fits and stays.
    lh::test::storeSetting(App, "frmFar", "Window X", QString::number((area.right() + 500) * 15));
    lh::test::storeSetting(App, "frmFar", "Window Y", QString::number(-4000 * 15));
    lh::test::storeSetting(App, "frmFar", "Window W", QString::number((area.width() + 300) * 15));
    lh::test::storeSetting(App, "frmFar", "Window H", QString::number(150 * 15));

    QWidget form;
    form.setObjectName("frmFar");
    form.resize(100, 100);
    bf.GetFormPos(&form);
    const QRect r = tv::outerRect(&form);
    EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(r.width(), area.width());
    EXPECT_EQ(r.height(), 150);
}

TEST_F(FormsTest, MaximisedWindowKeepsItsNormalPlaceAndComesBackMaximised)
{
    SampleForm saved;
    saved->setGeometry(60, 70, 300, 200);
    // Showing first gives a real frame for the normal rectangle. The short wait lets the maximise
    // take effect before saving.
    saved->show();
    const QRect normal = tv::outerRect(saved.get());
    saved->showMaximized();
    QTest::qWait(10);
    bf.SaveFormPos(saved.get());
    // A maximised window stores state 2 with the normal place and size, not the maximised ones.
    EXPECT_EQ(stored("frmX", "Window State"), "2");
    EXPECT_EQ(stored("frmX", "Window X"), QString::number(normal.x() * 15));
    EXPECT_EQ(stored("frmX", "Window W"), QString::number(normal.width() * 15));

    SampleForm restored;
    bf.GetFormPos(restored.get());
    EXPECT_TRUE(restored->windowState() & Qt::WindowMaximized);
    // Restoring maximises again and keeps the normal size underneath.
    EXPECT_EQ(restored->size(), normal.size());
}

// Without a declared application (a title given as text is none) the
// window's place is neither saved nor read.
TEST_F(FormsTest, FormPosRefusesToWorkWithoutItsApplication)
{
    // No settings application is set, only a title text. Each call shows a message and changes
    // nothing, and two OK answers are scripted for the two messages.
    BrennaFunctions none;
    none.AppTitle = App.name();
    SampleForm form;
    form->move(12, 34);
    prompter.answer(lh::vbOK).answer(lh::vbOK);
    none.SaveFormPos(form.get());
    none.GetFormPos(form.get());
    EXPECT_EQ(prompter.messages(),
              QStringList({"AppTitle must be set before using the SaveFormPos function.",
                           "AppTitle must be set before using the GetFormPos function."}));
    EXPECT_EQ(form->pos(), QPoint(12, 34));
}

// ---- tabs, check boxes, options -------------------------------------------------------

TEST_F(FormsTest, TabsAreKeptByTabControlNameAndABadIndexIsIgnored)
{
    SampleForm form;
    form.tabs->setCurrentIndex(2);
    bf.SaveTabs(form.get());
    // The index is stored under the tab control's name plus ".Tab" in the form's section.
    EXPECT_EQ(stored("frmX", "tabMain.Tab"), "2");

    SampleForm fresh;
    bf.GetTabs(fresh.get());
    EXPECT_EQ(fresh.tabs->currentIndex(), 2);

    // Index 7 does not exist among three tabs, so the current tab 1 is kept.
    lh::test::storeSetting(App, "frmX", "tabMain.Tab", "7");
    fresh.tabs->setCurrentIndex(1);
    bf.GetTabs(fresh.get());
    EXPECT_EQ(fresh.tabs->currentIndex(), 1);

    SampleForm never(QStringLiteral("frmNever"));
    never.tabs->setCurrentIndex(1);
    // With nothing stored for the form, GetTabs goes back to the first tab.
    bf.GetTabs(never.get());
    EXPECT_EQ(never.tabs->currentIndex(), 0);
}

TEST_F(FormsTest, CheckBoxesStoreTheirStatesAsTextAndSkipBoundOnes)
{
    SampleForm form;
    // A DataSource property or a QDataWidgetMapper mapping marks a check box as bound. Bound boxes
    // are skipped both on save and on load.
    auto* bound = new QCheckBox(form.get());
    bound->setObjectName("chkBound");
    bound->setProperty("DataSource", "datParcels");
    auto* mapped = new QCheckBox(form.get());
    mapped->setObjectName("chkMapped");
    auto* model = new QStandardItemModel(1, 1, form.get());
    auto* mapper = new QDataWidgetMapper(form.get());
    mapper->setModel(model);
    mapper->addMapping(mapped, 0);

    form.chkA->setCheckState(Qt::Checked);
    form.chkB->setCheckState(Qt::PartiallyChecked);
    bound->setChecked(true);
    mapped->setChecked(true);
    bf.SaveCheckBoxes(form.get());
    // States are stored as number text: checked is 1 and partially checked is 2.
    EXPECT_EQ(stored("frmX", "chkA"), "1");
    EXPECT_EQ(stored("frmX", "chkB"), "2");
    EXPECT_EQ(stored("frmX", "chkBound"), "<none>");
    EXPECT_EQ(stored("frmX", "chkMapped"), "<none>");

    form.chkA->setCheckState(Qt::Unchecked);
    form.chkB->setCheckState(Qt::Unchecked);
    lh::test::storeSetting(App, "frmX", "chkBound", "0");
    bf.GetCheckBoxes(form.get());
    EXPECT_EQ(form.chkA->checkState(), Qt::Checked);
    EXPECT_EQ(form.chkB->checkState(), Qt::PartiallyChecked);
    // Stays checked despite the stored 0, because loading skips bound boxes too.
    EXPECT_TRUE(bound->isChecked());

    // Non-numeric stored text makes GetCheckBox raise 13.
    lh::test::storeSetting(App, "frmX", "chkA", "yes");
    try {
        bf.GetCheckBox(form.get(), form.chkA);
        FAIL() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST_F(FormsTest, OptionsAreKeptByNameBarIndex)
{
    SampleForm form;
    form.opt[2]->setChecked(true);
    bf.SaveOptions(form.get());
    // Each member is stored as "name|index" with True or False. WhichOption matches the array name
    // without case and gives the checked member's index.
    EXPECT_EQ(stored("frmX", "optSort|2"), "True");
    EXPECT_EQ(stored("frmX", "optSort|0"), "False");
    EXPECT_EQ(bf.WhichOption(form.get(), "OPTSORT"), 2);

    SampleForm fresh;
    fresh.opt[0]->setChecked(true);
    bf.GetOptions(fresh.get());
    EXPECT_TRUE(fresh.opt[2]->isChecked());
    EXPECT_FALSE(fresh.opt[0]->isChecked());

    // all stored False: none stays selected
    for (int i = 0; i < 3; ++i)
        lh::test::storeSetting(App, "frmX", QStringLiteral("optSort|%1").arg(i), "False");
    bf.GetOptions(fresh.get());
    // With none checked WhichOption gives 0, the same as member 0 checked, so 0 alone does not
    // prove a selection.
    EXPECT_EQ(bf.WhichOption(fresh.get(), "optSort"), 0);
    EXPECT_FALSE(fresh.opt[0]->isChecked() || fresh.opt[1]->isChecked() || fresh.opt[2]->isChecked());

    // an option button outside a control array has no index
    auto* loose = new QRadioButton(fresh.get());
    loose->setObjectName("optLoose");
    try {
        bf.SaveOption(fresh.get(), loose);
        FAIL() << "no error";
    } catch (const lh::Error& e) {
        // A radio button with no array index makes SaveOption raise 343.
        EXPECT_EQ(e.number(), 343);
    }
}

TEST_F(FormsTest, SecondProcessRestoresWhatThisOneSaved)
{
    SampleForm form(QStringLiteral("frmProbe"));
    form->setGeometry(90, 80, 310, 215);
    form.tabs->setCurrentIndex(1);
    form.chkA->setChecked(true);
    form.chkB->setCheckState(Qt::PartiallyChecked);
    form.opt[1]->setChecked(true);
    // All four kinds are saved here, then a separate program restores them and prints what it got,
    // which shows the values reach the shared store.
    bf.SaveFormPos(form.get());
    bf.SaveTabs(form.get());
    bf.SaveCheckBoxes(form.get());
    bf.SaveOptions(form.get());
    const QRect r = tv::outerRect(form.get());

    const QString probe = lh::test::binDir() + "/forms_probe";
    ASSERT_TRUE(QFile::exists(probe)) << probe.toStdString();
    QProcess p;
    p.start(probe, QStringList());
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The probe prints check states as Qt values, Checked 2 and PartiallyChecked 1, not as the
    // stored text 1 and 2.
    const QString expected = QStringLiteral("x=%1\ny=%2\nw=%3\nh=%4\ntab=1\nchkA=2\nchkB=1\noptSort=1\n")
                                 .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    EXPECT_EQ(out, expected);
}

// ---- toolbar pictures ------------------------------------------------------------------

namespace {
// Writes a 16×16 bitmap in one colour at the given name in dir and returns its path.
QString writeBmp(const ScratchDir& dir, const QString& name, QRgb fill)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(fill);
    img.setPixel(0, 0, qRgb(0xC0, 0xC0, 0xC0)); // silver corner: transparent
    const QString path = dir.path(name);
    img.save(path, "BMP");
    return path;
}
} // namespace

TEST_F(FormsTest, ToolbarPicturesComeByKeyAndNeverBorrowAnotherKeys)
{
    ScratchDir dir;
    writeBmp(dir, "Save_N.bmp", qRgb(255, 0, 0));
    writeBmp(dir, "Save_H.bmp", qRgb(0, 255, 0));
    // An upper-case .BMP extension is still found.
    writeBmp(dir, "Open_N.BMP", qRgb(0, 0, 255));
    writeBmp(dir, "Open_D.bmp", qRgb(9, 9, 9));
    writeBmp(dir, "Print_D.bmp", qRgb(1, 2, 3));
    writeBmp(dir, "Logo.bmp", qRgb(7, 7, 7));   // no _N/_D/_H: skipped
    dir.write("Undo_N.bmp", "not a picture");    // unreadable: skipped

    QToolBar bar;
    // Save is keyed by object name and Open by its "key" property. Undo already has an icon, and
    // its only file is not a picture.
    QAction* save = bar.addAction("Save");
    save->setObjectName("Save");
    QAction* open = bar.addAction("Open");
    open->setProperty("key", "OPEN");           // keys compare without case
    QAction* undo = bar.addAction("Undo");
    undo->setObjectName("Undo");
    const QIcon undoIcon(QPixmap(4, 4));
    undo->setIcon(undoIcon);

    const tv::ToolbarPictures pics = bf.LoadToolbar(&bar, dir.path() + "/");
    // Keys come from the file names with a _N, _D or _H suffix. A state with no file gives a null
    // pixmap, so Print has only a disabled picture.
    EXPECT_EQ(pics.keys(), QStringList({"Open", "Print", "Save"}));
    EXPECT_FALSE(pics.normal("Save").isNull());
    EXPECT_FALSE(pics.hot("Save").isNull());
    EXPECT_TRUE(pics.disabled("Save").isNull());
    EXPECT_TRUE(pics.hot("Open").isNull());
    EXPECT_TRUE(pics.normal("Print").isNull());

    const QImage n = pics.normal("Save").toImage();
    // The silver corner becomes fully transparent while the rest keeps its colour.
    EXPECT_EQ(qAlpha(n.pixel(0, 0)), 0);
    EXPECT_EQ(n.pixel(5, 5), qRgb(255, 0, 0));

    // The hot picture becomes the icon's Active mode and a _D picture its Disabled mode. Save has
    // no _D file, so it has no disabled pixmaps.
    EXPECT_EQ(save->icon().pixmap(16, 16, QIcon::Active).toImage().pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_TRUE(save->icon().availableSizes(QIcon::Disabled).isEmpty());
    EXPECT_EQ(open->icon().pixmap(16, 16, QIcon::Disabled).toImage().pixel(5, 5), qRgb(9, 9, 9));
    EXPECT_EQ(undo->icon().cacheKey(), undoIcon.cacheKey()); // no picture: unchanged
}

// ---- close box, hints, status ------------------------------------------------------------

TEST_F(FormsTest, DisabledCloseBoxRefusesTheUserButNotTheProgram)
{
    QWidget form;
    form.setObjectName("frmClose");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A top-level window gives 0, and a second call on it gives 0 again.
    EXPECT_EQ(bf.DisableCloseButton(&form), 0);
    EXPECT_EQ(bf.DisableCloseButton(&form), 0); // already disabled: quietly
    EXPECT_TRUE(tv::IsCloseButtonDisabled(&form));

    // What the window system delivers for the close box and Alt+F4: a
    // close event on the native window.
    const auto userCloses = [&] {
        QCloseEvent ev;
        // The close event goes to the native window, as the window system sends it. With the close
        // box disabled the form stays visible.
        QCoreApplication::sendEvent(form.windowHandle(), &ev);
    };
    userCloses();
    EXPECT_TRUE(form.isVisible());

    // Enabling the close item again lets the same event close the window.
    EXPECT_EQ(tv::SetCloseItemEnabled(&form, true), 0);
    userCloses();
    EXPECT_FALSE(form.isVisible());

    QWidget child(&form);
    // A child widget is not a window, so the call gives -1.
    EXPECT_EQ(tv::DisableCloseButton(&child), -1);

    QWidget other;
    other.show();
    tv::DisableCloseButton(&other);
    // close() called from code still closes a window whose close box is disabled.
    other.close(); // from code
    EXPECT_FALSE(other.isVisible());
}

TEST_F(FormsTest, HintsReachTheNavigatorAndPanelOne)
{
    QWidget form;
    form.setObjectName("frmParcels");
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    edit->setToolTip("Parcel number");
    layout->addWidget(edit);
    // The hint goes three ways: into KON's StatusMessage property, into panel 1 of StatusBar1, and
    // into the plain StatusBar's message. Panel 2 is left alone.
    auto* kon = new QWidget(&form);
    kon->setObjectName("KON");
    auto* bar = new QStatusBar(&form);
    bar->setObjectName("StatusBar1");
    tv::addStatusPanel(bar, 1);
    QLabel* p2 = tv::addStatusPanel(bar, 2, "two");
    auto* plain = new QStatusBar(&form);
    plain->setObjectName("StatusBar");
    layout->addWidget(bar);
    layout->addWidget(plain);
    form.show();
    // ShowHint reads the focused widget's tool tip, so the form must be active and the edit
    // focused first.
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    bf.ShowHint();
    EXPECT_EQ(kon->property("StatusMessage").toString(), "Parcel number");
    EXPECT_EQ(tv::statusPanelText(bar, 1), "Parcel number");
    EXPECT_EQ(plain->currentMessage(), "Parcel number");
    EXPECT_EQ(p2->text(), "two");

    // HideHint clears the property and panel 1.
    bf.HideHint(&form);
    EXPECT_EQ(kon->property("StatusMessage").toString(), "");
    EXPECT_EQ(tv::statusPanelText(bar, 1), "");

    // Status writes only to the panel it is given, here 2.
    bf.Status("Loading...", 2, &form);
    EXPECT_EQ(p2->text(), "Loading...");
    EXPECT_EQ(tv::statusPanelText(bar, 1), "");
}

// ---- placement, paths, version ----------------------------------------------------------------

TEST_F(FormsTest, ObjectAlignPlacesInsideOrBesideTheParent)
{
    QWidget form;
    auto* parent = new QWidget(&form);
    parent->setGeometry(100, 50, 200, 100);
    auto* inside = new QWidget(parent);
    inside->setGeometry(7, 8, 40, 20);
    auto* beside = new QWidget(&form);
    beside->setGeometry(7, 8, 40, 20);

    struct Case { QWidget* child; int h, v, ho, vo; QPoint expected; };
    // Inside, the offsets are measured in the parent's 200×100 area. Middle gives (100-20)/2 = 40,
    // center plus 5 gives (200-40)/2 + 5 = 85, and right and bottom subtract the offset: 200-40-10
    // = 150 and 100-20-10 = 70. A value of 99 leaves that axis unchanged. A sibling adds the
    // parent's 100,50: right gives 100+200-40 = 260, and bottom gives 50+100-20 = 130.
    const Case cases[] = {
        {inside, tv::koLeft, tv::koMiddle, 0, 0, {0, 40}},
        {inside, tv::koCenter, tv::koTop, 5, 3, {85, 3}},
        {inside, tv::koRight, tv::koBottom, 10, 10, {150, 70}},
        {inside, 99, 99, 10, 10, {150, 70}},        // both 99: unchanged
        {beside, tv::koRight, 99, 0, 0, {260, 8}},   // beside: parent's left added
        {beside, tv::koLeft, tv::koBottom, 0, 0, {100, 130}},
    };
    for (const Case& c : cases) {
        bf.ObjectAlign(c.child, parent, c.h, c.v, c.ho, c.vo);
        EXPECT_EQ(c.child->pos(), c.expected) << c.h << "/" << c.v;
    }
}

TEST_F(FormsTest, CenterFormOnALargeFormGivesNegativePositions)
{
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    QWidget form;
    form.resize(s.width() + 200, s.height() + 100);
    bf.CenterForm(&form);
    // Centring a form 200 px wider and 100 px taller than the screen puts it 100 and 50 px before
    // the screen's origin.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(s.x() - 100, s.y() - 50));
    EXPECT_EQ(tv::FindLoadedForm("nosuchform"), nullptr);
    form.setObjectName("frmBig");
    // Forms are found by object name without case, and an unknown name gives nullptr.
    EXPECT_EQ(tv::FindLoadedForm("FRMBIG"), &form);
}

TEST_F(FormsTest, FitFilenameShortensFoldersFirst)
{
    QLabel label;
    label.resize(160, 20);
    EXPECT_EQ(bf.FitFilename(&label, ""), "");
    // Empty text and a path that fits come back unchanged.
    EXPECT_EQ(bf.FitFilename(&label, "/a/b.txt"), "/a/b.txt");

    const QString longPath = "/home/clerk/documents/county/files/2026/tax-file.csv";
    const QString fitted = bf.FitFilename(&label, longPath);
    // A long path keeps its root and file name and replaces folders with "...", and must fit
    // within 155 px of the 160 px label.
    EXPECT_NE(fitted, longPath);
    EXPECT_TRUE(fitted.startsWith("/...")) << fitted.toStdString();
    EXPECT_TRUE(fitted.endsWith("/tax-file.csv")) << fitted.toStdString();
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(fitted), 155);

    // When even the file name does not fit, the text is cut and ends in "...".
    label.resize(30, 20); // not even the file name fits
    const QString cut = bf.FitFilename(&label, longPath);
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(cut), 25);
}

TEST(FormsVersion, VersionLinesNameTheBuildTimeAndDay)
{
    ScratchDir dir;
    const QString exe = dir.write("prog", "x");
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The build time is the file's change time, 15:07 on 1 Dec 2026.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(15, 7)), QFileDevice::FileModificationTime));
    f.close();

    // The three lines are the version, the build time in 12-hour form and the build day as a short
    // FancyDate. The day becomes "Today" when now falls on the build day, and a missing file gives
    // an empty time and "Not yet Compiled".
    const QStringList other = tv::BfForms::versionLines(exe, lh::naive(QDate(2026, 12, 12), QTime(9, 0)));
    EXPECT_TRUE(other.at(0).startsWith("Version "));
    EXPECT_EQ(other.at(1), "Build: 3:07 PM");
    EXPECT_EQ(other.at(2), "Tue Dec 1st, 2026");
    EXPECT_EQ(tv::BfForms::versionLines(exe, lh::naive(QDate(2026, 12, 1), QTime(20, 0))).at(2), "Today");
    EXPECT_EQ(tv::BfForms::versionLines(dir.path("missing"), QDateTime()).mid(1),
              QStringList({"", "Not yet Compiled"}));
}

TEST_F(FormsTest, ColoursOnTopAndVersionLabel)
{
    QWidget form;
    form.setObjectName("frmAbout");
    form.resize(300, 200);
    auto* edit = new QLineEdit(&form);
    auto* bar = new QStatusBar(&form);
    bar->setGeometry(0, 180, 300, 20);
    form.setGeometry(50, 60, 300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    bf.Highlight(edit);
    // Highlight paints the base colour yellow, and White restores the application palette's base,
    // not a fixed white.
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
    bf.White(edit);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette(edit).color(QPalette::Base));

    // Changing window flags hides a Qt widget, so the call must show the form again with its old
    // geometry.
    bf.AlwaysOnTop(&form, true);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.geometry(), QRect(50, 60, 300, 200));
    bf.AlwaysOnTop(&form, false);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());

    bf.DisplayVersion(10, QString(), &form);
    auto* label = form.findChild<QLabel*>("lblVersionInfo");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().split('\n').size(), 3);
    EXPECT_TRUE(label->text().startsWith("Version "));
    EXPECT_EQ(label->x(), 13);
    // The label sits at x 13 with its bottom at 200 - 20 - 1 = 179, the row just above the status
    // bar.
    EXPECT_EQ(label->geometry().bottom(), 200 - 20 - 1); // just above the status bar
}
