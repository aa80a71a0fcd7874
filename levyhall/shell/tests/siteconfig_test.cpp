/*
 * Exercises cSiteConfig and its collections: building a configuration in memory, writing it with
 * XML(), and reading it back with ProcessXML from text, from a DOM element, or from a file through
 * LoadSiteConfig. ProcessXML replaces all content but keeps the same collection objects, matches
 * element names without regard to case, and skips comments and stray text. LoadSiteConfig reports
 * Missing, Failed or Loaded with a message naming the file. Its bounds on size, attributes, depth
 * and document type also apply to text handed to ProcessXML, where a refusal surfaces as error 91.
 * Collections are addressed by one-based position or by key.
 */
#include "levyhall/shell/siteconfig.h"
#include "testsupport/errors.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

using lh::test::errorNumber;

// A configuration with one of everything, values with markup characters.
void fill(cSiteConfig& c)
{
    // Quotes, angle brackets and the ampersand must be escaped on writing and restored on reading.
    c.Customer()->Name = QStringLiteral("Tax Collector of Lower <Mill> & \"Sons\"");
    // Leading and trailing spaces must survive the round trip, as the read-back below checks.
    c.Customer()->Address1 = QStringLiteral("  12 Main St  ");
    c.Customer()->Address2 = QStringLiteral("   "); // blank: not written, read back empty
    // A non-ASCII letter checks that the encoding survives the round trip.
    c.Customer()->City = QStringLiteral("M\u00fchlberg");
    c.Customer()->State = QStringLiteral("PA");
    c.Customer()->ZIP = QStringLiteral("17001");
    // Add returns the new district, so its other fields can be set through d1.
    auto d1 = c.Districts()->Add(QStringLiteral("1"), QStringLiteral("Lower Mill"));
    d1->CountyName = QStringLiteral("Sample");
    d1->StateName = QStringLiteral("Pennsylvania");
    d1->StateABR = QStringLiteral("PA");
    d1->SchoolDistricts()->Add(QStringLiteral("101"), QStringLiteral("Mill Area"));
    // With an empty name, this school district is written with its Code element only.
    d1->SchoolDistricts()->Add(QStringLiteral("102"), QString());
    c.Districts()->Add(QStringLiteral("05"), QStringLiteral("Upper Mill"));
    c.Imports()->Add(QStringLiteral("Shirefile.Import"))->DisplayName = QStringLiteral("County");
    // The same class name twice is accepted, since imports are not keyed by class name the way
    // school districts are by code.
    c.Imports()->Add(QStringLiteral("Shirefile.Import"))->DisplayName = QStringLiteral("County again");
    auto pf = c.ParcelFunctions()->Add(QStringLiteral("Quillpress.PF"));
    pf->MethodNumber = QStringLiteral("2");
    pf->DisplayName = QStringLiteral("School bill");
    pf->ButtonText = QStringLiteral("School");
    pf->Description = QStringLiteral("Prints");
    pf->Version = QStringLiteral("1.2");
    pf->ICON = QStringLiteral("Print");
    pf->ToolTipText = QStringLiteral("Print the school bill");
}

} // namespace

TEST(SiteConfig, WritesTheDocumentAndReadsItBackTheSame)
{
    cSiteConfig c;
    // An empty configuration still writes the three collection elements, self-closed, but no
    // Customer element.
    EXPECT_EQ(c.XML(), QStringLiteral("<?xml version=\"1.0\"?>\n<SiteConfig><Districts/><Imports/><ParcelFunctions/></SiteConfig>"));

    fill(c);
    const QString text = c.XML();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<SiteConfig><Customer>")));
    // The blank Address2 is left out, while Address1 is written because its spaces surround text.
    EXPECT_FALSE(text.contains(QStringLiteral("Address2")));
    EXPECT_TRUE(text.contains(QStringLiteral("<SchoolDistrict><Code>102</Code></SchoolDistrict>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<District><Number>05</Number><Name>Upper Mill</Name><SchoolDistricts/></District>")));

    // An independent parser accepts it.
    lh::test::ScratchDir dir;
    QProcess lint;
    // dir.write returns the path of the file it wrote, so the call goes straight into xmllint's
    // argument list.
    lint.start(QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--noout"), dir.write("s.xml", text.toUtf8())});
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();

    cSiteConfig back;
    back.ProcessXML(text);
    // Writing what was read reproduces the document byte for byte, so reading loses nothing the
    // writer emits.
    EXPECT_EQ(back.XML(), text);
    EXPECT_EQ(back.Customer()->Address1, QStringLiteral("  12 Main St  "));
    EXPECT_EQ(back.Customer()->Address2, QString());
    EXPECT_EQ(back.Districts()->Count(), 2);
    // Item takes a one-based position or, for school districts, a code.
    EXPECT_EQ(back.Districts()->Item(1)->SchoolDistricts()->Item(QStringLiteral("102"))->Name, QString());
    EXPECT_EQ(back.Imports()->Count(), 2);
    EXPECT_EQ(back.Imports()->Item(2)->DisplayName, QStringLiteral("County again"));
    EXPECT_EQ(back.ParcelFunctions()->Item(1)->Version, QStringLiteral("1.2"));
    EXPECT_EQ(back.Districts()->DistrictNumbersasString(), QStringLiteral("1,05"));
}

TEST(SiteConfig, ReadingFollowsNamesInAnyCaseAndCountsOnlyElements)
{
    cSiteConfig c;
    // When reading text, the root's own name is not checked, and unknown elements such as Unknown
    // and Other are skipped.
    c.ProcessXML(QStringLiteral(R"(<?xml version="1.0"?>
<anyRoot>
  <CUSTOMER>First</CUSTOMER><customer>Second</customer>
  <Unknown>ignored</Unknown>
  <districts>
    <!-- a comment is no district -->
    stray text
    <Town><number>1</number><NAME>One</NAME><Other>x</Other>
      <SchoolDistricts>
        <schooldistrict><code>A</code><name>Alpha</name></schooldistrict>
        <NotASchool><Code>Z</Code></NotASchool>
        <!-- nor is this -->
      </SchoolDistricts>
      <SCHOOLDISTRICTS><SchoolDistrict><Code>B</Code></SchoolDistrict></SCHOOLDISTRICTS>
    </Town>
    <District><Name>No number</Name></District>
  </districts>
  <Districts><District><Number>7</Number></District></Districts>
  <imports><x><classname>A.Import</classname><displayname>A</displayname></x><!-- c --></imports>
  <ParcelFunctions/>
</anyRoot>)"));
    // Both customer elements are read and the later one wins.
    EXPECT_EQ(c.Customer()->Name, QStringLiteral("Second"));
    // Three districts: Town counts whatever its name, the one without a number is kept with an
    // empty number, and the second Districts element adds 7 instead of replacing the others, which
    // gives "1,,7".
    ASSERT_EQ(c.Districts()->Count(), 3);
    auto d = c.Districts()->Item(1);
    EXPECT_EQ(d->Number, QStringLiteral("1"));
    EXPECT_EQ(d->Name, QStringLiteral("One"));
    // Inside SchoolDistricts only schooldistrict elements count, unlike under districts, and both
    // SchoolDistricts groups add to the same collection.
    ASSERT_EQ(d->SchoolDistricts()->Count(), 2);
    // Lookup by code ignores case: "a" finds the district coded A.
    EXPECT_EQ(d->SchoolDistricts()->Item(QStringLiteral("a"))->Name, QStringLiteral("Alpha"));
    EXPECT_EQ(d->SchoolDistricts()->Item(2)->Code, QStringLiteral("B"));
    EXPECT_EQ(d->SchoolDistricts()->Item(2)->Name, QString());
    EXPECT_EQ(c.Districts()->DistrictNumbersasString(), QStringLiteral("1,,7"));
    ASSERT_EQ(c.Imports()->Count(), 1);
    EXPECT_EQ(c.Imports()->Item(1)->ClassName, QStringLiteral("A.Import"));
    EXPECT_EQ(c.ParcelFunctions()->Count(), 0);

    // A second document replaces the first entirely; held collections see it.
    auto held = c.Districts();
    c.ProcessXML(QStringLiteral("<SiteConfig><City>Town</City></SiteConfig>"));
    // held is the same collection object, which the second ProcessXML empties rather than
    // replaces.
    EXPECT_EQ(held->Count(), 0);
    EXPECT_EQ(c.Customer()->Name, QString());
    EXPECT_EQ(c.Customer()->City, QStringLiteral("Town"));
    // A document with only City clears the earlier Customer name instead of keeping it.
    EXPECT_EQ(c.Districts()->DistrictNumbersasString(), QString());

    // A DOM element serves as the root, whatever its name.
    QDomDocument doc;
    doc.setContent(QStringLiteral("<wrap><inner><Districts><D><Number>9</Number></D></Districts></inner></wrap>"));
    // Passing an inner element rather than the document root shows that any element serves as the
    // root.
    c.ProcessXML(doc.documentElement().firstChildElement());
    EXPECT_EQ(c.Districts()->DistrictNumbersasString(), QStringLiteral("9"));
}

TEST(SiteConfig, BadDocumentsAndArguments)
{
    lh::test::ScriptedPrompter prompter;
    cSiteConfig c;
    fill(c);

    // Not a text, element or document: a message, and nothing changes.
    c.ProcessXML(QVariant(42));
    // An empty QVariant is refused the same way as the integer.
    c.ProcessXML(QVariant());
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Invalid Data Type. Must me String or IXMLDOMElement"));
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("ProcessXML"));
    // Each refusal comes as a critical message titled ProcessXML, and the configuration filled
    // above stays as it was.
    EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
    EXPECT_EQ(c.Districts()->Count(), 2);

    // Not well-formed: cleared, and an error for the caller.
    EXPECT_EQ(errorNumber([&] { c.ProcessXML(QVariant(QStringLiteral("<SiteConfig><Districts></SiteConfig>"))); }), 91);
    EXPECT_EQ(c.Districts()->Count(), 0);
    EXPECT_EQ(c.Customer()->Name, QString());

    // A school-district code twice: earlier districts stay, the failing one and later ones do not.
    fill(c);
    // X and x collide because school-district codes are compared without regard to case.
    const QString dup = QStringLiteral(
        "<SiteConfig><Customer>C</Customer><Districts>"
        "<District><Number>1</Number></District>"
        "<District><Number>2</Number><SchoolDistricts><SchoolDistrict><Code>X</Code></SchoolDistrict>"
        "<SchoolDistrict><Code>x</Code></SchoolDistrict></SchoolDistricts></District>"
        "<District><Number>3</Number></District></Districts></SiteConfig>");
    try {
        c.ProcessXML(dup);
        // Reached only if ProcessXML returns normally.
        ADD_FAILURE() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 457);
        // The message quotes the code as written in the second, clashing element.
        EXPECT_TRUE(e.description().contains(QStringLiteral("'x'"))) << e.description().toStdString();
    }
    // The Customer, read before the districts, also stays: reading is not undone when the error is
    // thrown.
    EXPECT_EQ(c.Customer()->Name, QStringLiteral("C"));
    EXPECT_EQ(c.Districts()->DistrictNumbersasString(), QStringLiteral("1"));
    // The duplicate is reported only by the throw, with no new message box.
    EXPECT_EQ(prompter.asked.size(), 2);
}

TEST(SiteConfig, CollectionsByPositionAndKey)
{
    cSchoolDistricts s;
    s.Add(QStringLiteral("101"), QStringLiteral("A"));
    s.Add(QStringLiteral("ab"), QStringLiteral("B"));
    // "AB" clashes with "ab" because keys compare without regard to case. The duplicate throws 457
    // and is not added.
    EXPECT_EQ(errorNumber([&] { s.Add(QStringLiteral("AB"), QStringLiteral("again")); }), 457);
    EXPECT_EQ(s.Item(QStringLiteral("AB"))->Name, QStringLiteral("B"));
    // An unknown key gives 5.
    EXPECT_EQ(errorNumber([&] { s.Item(QStringLiteral("none")); }), 5);
    EXPECT_EQ(errorNumber([&] { s.Item(3); }), 9);
    // A position past the end, or 0, gives 9, so valid positions run from 1 to Count.
    EXPECT_EQ(errorNumber([&] { s.Item(0); }), 9);
    s.Remove(QStringLiteral("101"));
    // Removing by key shifts later items down, so "ab" is now first.
    EXPECT_EQ(s.Item(1)->Code, QStringLiteral("ab"));

    cImports i;
    i.Add(QStringLiteral("A.Import"));
    i.Add(QStringLiteral("B.Import"));
    // Remove also takes a one-based position.
    i.Remove(1);
    EXPECT_EQ(i.Item(1)->ClassName, QStringLiteral("B.Import"));
    // After the removal only one import is left, so position 2 is out of range.
    EXPECT_EQ(errorNumber([&] { i.Remove(2); }), 9);
    QStringList walked;
    i.Add(QStringLiteral("C.Import"));
    // The range-for visits items in the order they were added.
    for (const auto& e : i)
        walked << e->ClassName;
    EXPECT_EQ(walked, (QStringList{QStringLiteral("B.Import"), QStringLiteral("C.Import")}));
}

TEST(SiteConfigFile, MissingMalformedDuplicateAndGood)
{
    lh::test::ScratchDir dir;
    cSiteConfig c;
    fill(c);

    // A missing file is reported as Missing, and the configuration is still cleared.
    SiteConfigLoad r = LoadSiteConfig(c, dir.path(QStringLiteral("SiteConfig.xml")));
    EXPECT_EQ(r.status, SiteConfigLoad::Missing);
    EXPECT_TRUE(r.message.contains(QStringLiteral("SiteConfig.xml")));
    EXPECT_EQ(c.Districts()->Count(), 0);

    const QString bad = dir.write(QStringLiteral("bad.xml"), "<SiteConfig><Districts>");
    r = LoadSiteConfig(c, bad);
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    EXPECT_TRUE(r.message.contains(bad)) << r.message.toStdString();
    // The parser's reason follows the file name in the message.
    EXPECT_TRUE(r.message.contains(QStringLiteral("not well-formed"))) << r.message.toStdString();

    const QString dup = dir.write(QStringLiteral("dup.xml"),
                                  "<SiteConfig><Districts><District><Number>4</Number><SchoolDistricts>"
                                  "<SchoolDistrict><Code>9</Code></SchoolDistrict><SchoolDistrict><Code>9</Code>"
                                  "</SchoolDistrict></SchoolDistricts></District></Districts></SiteConfig>");
    r = LoadSiteConfig(c, dup);
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    // A duplicate code from a file becomes a Failed result naming both the file and the code,
    // instead of a throw.
    EXPECT_TRUE(r.message.contains(dup) && r.message.contains(QStringLiteral("'9'"))) << r.message.toStdString();

    // Well-formed, but no site configuration: told, never an empty one loaded without a word.
    fill(c);
    // Well-formed but with another root: unlike ProcessXML on text, the file loader requires
    // SiteConfig as the root.
    const QString other = dir.write(QStringLiteral("other.xml"), "<Config><Districts><District><Number>4</Number></District></Districts></Config>");
    r = LoadSiteConfig(c, other);
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    EXPECT_TRUE(r.message.contains(other) && r.message.contains(QStringLiteral("<Config>, not <SiteConfig>"))) << r.message.toStdString();
    // Refused, and the districts filled before are cleared.
    EXPECT_EQ(c.Districts()->Count(), 0);

    // The sample the run command uses: two districts, declared encoding honoured.
    r = LoadSiteConfig(c, QDir(lh::test::sourceDir()).filePath(QStringLiteral("samples/SiteConfig.xml")));
    EXPECT_EQ(r.status, SiteConfigLoad::Loaded) << r.message.toStdString();
    EXPECT_EQ(c.Districts()->Count(), 2);
    EXPECT_GE(c.Imports()->Count(), 1);
    const QString latin = dir.write(QStringLiteral("latin.xml"),
                                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SiteConfig><City>M\xfchl</City></SiteConfig>");
    EXPECT_EQ(LoadSiteConfig(c, latin).status, SiteConfigLoad::Loaded);
    EXPECT_EQ(c.Customer()->City, QStringLiteral("M\u00fchl"));
}

// Each bound of a site configuration at its exact edge: the document at the
// bound loads, one more is refused naming the bound, from a file and as
// text alike; an element of 300,000 attributes is refused before any XML
// reader compares them.
TEST(SiteConfigFile, EachBoundHoldsAtItsExactEdge)
{
    lh::test::ScratchDir dir;
    // A configuration of `bytes` bytes, padded in a comment.
    auto ofSize = [](qint64 bytes) {
        const QByteArray head = "<SiteConfig><!--", tail = "--></SiteConfig>";
        // The padding is bytes minus head and tail, so the array is exactly `bytes` long: the
        // bound itself must load and one byte more must not.
        return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
    };
    auto withAttributes = [](int n) {
        QByteArray e = "<SiteConfig><Customer";
        for (int i = 0; i < n; ++i)
            e += " a" + QByteArray::number(i) + "=\"v>=\"";
        return e + "/></SiteConfig>";
    };
    // 64 attributes whose values and a comment before them hold '=' signs
    // and tag ends: no '=' of theirs is an attribute.
    auto equalsInValuesAndComments = [] {
        // Each run of 65 '=' signs would exceed the bound if counted, and runs appear in a
        // comment, a processing instruction and a CDATA section.
        QByteArray e = "<SiteConfig><!-- " + QByteArray(65, '=') + " <a b=c> --><?pi " + QByteArray(65, '=') +
                       "?><![CDATA[" + QByteArray(65, '=') + "]]><Customer";
        // Exactly the bound of real attributes, so this document must load.
        for (int i = 0; i < kSiteConfigMaxAttributes; ++i)
            e += " a" + QByteArray::number(i) + "='x=y>=z'";
        return e + "/></SiteConfig>";
    };
    // A document type of its own whose declarations give <Customer> `n`
    // attributes by default: no '=' stands for them.
    auto declaredDefaults = [](int n) {
        QByteArray d = "<?xml version=\"1.0\"?>\n<!DOCTYPE SiteConfig [\n<!ATTLIST Customer";
        for (int i = 0; i < n; ++i)
            d += " a" + QByteArray::number(i) + " CDATA \"v\"";
        return d + ">\n]>\n<SiteConfig><Customer/></SiteConfig>";
    };
    auto nested = [](int depth) {
        QByteArray d = "<SiteConfig>";
        // SiteConfig counts as level 1, so depth-1 nested <a> elements make depth levels in all.
        for (int i = 1; i < depth; ++i)
            d += "<a>";
        for (int i = 1; i < depth; ++i)
            d += "</a>";
        return d + "</SiteConfig>";
    };
    struct Case {
        const char* what;
        QByteArray document;
        const char* refusal; // empty: it loads
    } cases[] = {
        {"exactly the bytes bound", ofSize(kSiteConfigMaxBytes), ""},
        {"one byte more", ofSize(kSiteConfigMaxBytes + 1), "larger than 4 MB"},
        {"exactly the attributes bound", withAttributes(kSiteConfigMaxAttributes), ""},
        {"one attribute more", withAttributes(kSiteConfigMaxAttributes + 1), "more than 64 attributes"},
        {"300,000 attributes on one element", withAttributes(300000), "more than 64 attributes"},
        {"'=' signs in values, a comment, an instruction and character data", equalsInValuesAndComments(), ""},
        {"an <!ATTLIST> of 65 defaults", declaredDefaults(kSiteConfigMaxAttributes + 1), "bound of 64"},
        {"a document type of its own declaring nothing", "<!DOCTYPE SiteConfig><SiteConfig/>", "document type"},
        {"exactly the depth bound", nested(kSiteConfigMaxDepth), ""},
        {"one level more", nested(kSiteConfigMaxDepth + 1), "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cSiteConfig config;
        // Every case overwrites the same file name.
        const QString file = dir.write(QStringLiteral("SiteConfig.xml"), c.document);
        const SiteConfigLoad r = LoadSiteConfig(config, file);
        // An empty refusal string marks a case that must load.
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(r.status, refused ? SiteConfigLoad::Failed : SiteConfigLoad::Loaded) << r.message.toStdString();
        if (refused) {
            EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.refusal))) << r.message.toStdString();
            // The same document given to ProcessXML as text must be refused too, with 91.
            EXPECT_EQ(errorNumber([&] { config.ProcessXML(QString::fromLatin1(c.document)); }), 91);
        } else {
            // An accepted document throws nothing when given as text either.
            EXPECT_EQ(errorNumber([&] { config.ProcessXML(QString::fromLatin1(c.document)); }), 0);
        }
    }
}

// A document type declared in a file the pass over its characters cannot
// read (UTF-16) is refused all the same, before its first element.
TEST(SiteConfigFile, ADocumentTypeInAnyEncodingIsRefused)
{
    lh::test::ScratchDir dir;
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE SiteConfig [<!ATTLIST Customer "
                                        "a CDATA \"v\">]><SiteConfig><Customer/></SiteConfig>");
    QByteArray utf16("\xFF\xFE");
    // The FF FE mark declares little-endian UTF-16, and the QString's code units are appended as
    // they are stored in memory.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    cSiteConfig c;
    const SiteConfigLoad r = LoadSiteConfig(c, dir.write(QStringLiteral("SiteConfig.xml"), utf16));
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("document type"))) << r.message.toStdString();
    // Without the declaration, the same file loads.
    QString plain = text;
    // Removes the DOCTYPE together with its internal subset, which holds no ']' before the closing
    // "]>".
    plain.remove(QRegularExpression(QStringLiteral("<!DOCTYPE[^]]*\\]>")));
    QByteArray plain16("\xFF\xFE");
    plain16.append(reinterpret_cast<const char*>(plain.utf16()), plain.size() * 2);
    EXPECT_EQ(LoadSiteConfig(c, dir.write(QStringLiteral("SiteConfig.xml"), plain16)).status, SiteConfigLoad::Loaded);
}

TEST(SiteConfigFile, TooLargeOrTooDeepIsRefusedNamingTheFile)
{
    lh::test::ScratchDir dir;
    cSiteConfig c;
    // 200,000 levels deep: before, the program ran out of stack.
    QByteArray deep = "<SiteConfig>";
    // 200,000 opening tags with no closers: the expected message names nesting, so the depth bound
    // is what refuses this unfinished document.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    const QString deepFile = dir.write(QStringLiteral("deep.xml"), deep);
    SiteConfigLoad r = LoadSiteConfig(c, deepFile);
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    EXPECT_TRUE(r.message.contains(deepFile) && r.message.contains(QStringLiteral("nested"))) << r.message.toStdString();

    QByteArray big = "<SiteConfig><Customer>";
    // Five MB of text exceeds the 4 MB bound the message states.
    big += QByteArray(5 * 1024 * 1024, 'x');
    big += "</Customer></SiteConfig>";
    const QString bigFile = dir.write(QStringLiteral("big.xml"), big);
    r = LoadSiteConfig(c, bigFile);
    EXPECT_EQ(r.status, SiteConfigLoad::Failed);
    EXPECT_TRUE(r.message.contains(bigFile) && r.message.contains(QStringLiteral("larger"))) << r.message.toStdString();

    // The same rule for a document handed over as text (the plug-ins' way).
    EXPECT_EQ(errorNumber([&] { c.ProcessXML(QString::fromLatin1(deep)); }), 91);

    // A real configuration's depth passes.
    fill(c);
    cSiteConfig back;
    // The round trip of the filled configuration stays within the depth bound.
    back.ProcessXML(c.XML());
    EXPECT_EQ(back.Districts()->Count(), 2);
}

TEST(SiteConfig, ControlCharactersAreRefusedNotWrittenRaw)
{
    // xmllint must read every document the program writes: a control
    // character cannot stand in XML at all, so the value is refused.
    cSiteConfig c;
    fill(c);
    // U+0001 in City must throw when the document is written.
    c.Customer()->City = QStringLiteral("Mill\x01town");
    try {
        (void)c.XML();
        ADD_FAILURE() << "a control character was written";
    } catch (const lh::Error& e) {
        // Error 5, with the field name and the code point in the description.
        EXPECT_EQ(e.number(), 5);
        EXPECT_TRUE(e.description().contains(QStringLiteral("City")) && e.description().contains(QStringLiteral("U+0001")))
            << e.description().toStdString();
    }
    // Tabs and line breaks are text like any other; the document stays XML.
    c.Customer()->City = QStringLiteral("Mill\ttown\r\nEast");
    lh::test::ScratchDir dir;
    QProcess lint;
    // Written as UTF-8 and checked by xmllint only for being well-formed.
    lint.start(QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--noout"), dir.write("c.xml", c.XML().toUtf8())});
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
}
