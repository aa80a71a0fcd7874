/*
 * Reads and writes the site configuration. Text or file bytes are first screened: one character
 * pass checks size, document type and attribute count, and a streaming pass checks nesting depth,
 * all before a DOM tree is built. readRoot then walks the tree and refills the shared collections
 * of cSiteConfig after Clear. XML() writes the same collections back out through AppendXmlLeaf,
 * keeping only non-blank values. LoadSiteConfig ties this to the file on disk and returns each
 * failure it meets as a SiteConfigLoad status and message.
 */
#include "levyhall/shell/siteconfig.h"

#include "levyhall/shell/rules/filenames.h"
#include "platform/ui/prompter.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

// ---- collections ----

cSchoolDistricts::Ptr cSchoolDistricts::Add(const QString& Code, const QString& Name)
{
    // Positions count from 1, so IndexOf gives 0 for a missing code and any positive value is a
    // match. "A1" and "a1" count as the same key.
    if (IndexOf(Code) > 0)
        throw lh::Error(457, QStringLiteral("cSchoolDistricts"),
                        QStringLiteral("This key is already associated with an element of this collection: '%1'")
                            .arg(Code));
    auto s = std::make_shared<cSchoolDistrict>();
    s->Code = Code;
    s->Name = Name;
    items_.append(s);
    return s;
}

int cSchoolDistricts::IndexOf(const QString& key) const
{
    // A linear search in the order of Add where the first match wins and its 1-based position is
    // returned; the third entry gives 3.
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i)->Code.compare(key, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

cSchoolDistricts::Ptr cSchoolDistricts::Item(const QString& key) const
{
    const int i = IndexOf(key);
    // An absent key is error 5 (invalid procedure call), whereas a bad numeric position is
    // reported by cCollection as error 9.
    if (i == 0)
        throw lh::Error::invalidProcedureCall(QStringLiteral("cSchoolDistricts"));
    // IndexOf counts from 1 and QList from 0, hence the minus one.
    return items_.at(i - 1);
}

void cSchoolDistricts::Remove(const QString& key)
{
    const int i = IndexOf(key);
    if (i == 0)
        throw lh::Error::invalidProcedureCall(QStringLiteral("cSchoolDistricts"));
    // The same 1-based to 0-based step as in Item, so the entry removed is the one IndexOf found.
    items_.removeAt(i - 1);
}

QString cDistricts::DistrictNumbersasString() const
{
    QStringList numbers;
    for (const auto& d : items_)
        numbers << d->Number;
    return numbers.join(QLatin1Char(','));
}

cDistricts::Ptr cDistricts::Add(const QString& Number, const QString& Name)
{
    // Unlike cSchoolDistricts::Add, there is no duplicate check, so two districts may share a
    // number. The new district starts with an empty school-district collection of its own, made by
    // cDistrict's constructor.
    auto d = std::make_shared<cDistrict>();
    d->Number = Number;
    d->Name = Name;
    items_.append(d);
    return d;
}

// Only the class name is set and duplicates are allowed; callers fill DisplayName on the entry
// returned.
cImports::Ptr cImports::Add(const QString& ClassName)
{
    auto i = std::make_shared<cImport>();
    i->ClassName = ClassName;
    items_.append(i);
    return i;
}

// Only ClassName is set here; readRoot copies a whole entry over the result afterwards.
cParcelFunctions::Ptr cParcelFunctions::Add(const QString& ClassName)
{
    auto p = std::make_shared<cParcelFunction>();
    p->ClassName = ClassName;
    items_.append(p);
    return p;
}

// ---- cSiteConfig ----

cSiteConfig::cSiteConfig()
    : districts_(std::make_shared<cDistricts>()),
      customer_(std::make_shared<cCustomer>()),
      imports_(std::make_shared<cImports>()),
      parcelFunctions_(std::make_shared<cParcelFunctions>())
{
}

// The collections are emptied in place rather than replaced, so pointers handed out earlier by
// Districts(), Imports() and ParcelFunctions() see the empty state. The customer is reset by
// assignment for the same reason.
void cSiteConfig::Clear()
{
    districts_->Clear();
    imports_->Clear();
    parcelFunctions_->Clear();
    *customer_ = cCustomer();
}

namespace {

// Names are upper-cased so readRoot can compare them against upper-case literals; "Customer",
// "CUSTOMER" and "customer" all match.
QString upperName(const QDomNode& n) { return n.nodeName().toUpper(); }

// The element children of a node; comments, text and processing
// instructions are no entries.
QList<QDomElement> elementsOf(const QDomNode& parent)
{
    QList<QDomElement> out;
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement())
            out.append(n.toElement());
    return out;
}

// text() joins the text of all descendants, so a leaf with nested markup still yields its
// characters, and leading and trailing spaces are kept.
QString textOf(const QDomElement& e) { return e.text(); }

// Far larger or deeper documents (siteconfig.h) are refused before they are
// read into a document tree (whose building and freeing would otherwise run
// the stack out on a deep enough nesting).
constexpr qint64 kMaxDocumentBytes = kSiteConfigMaxBytes;
constexpr int kMaxDocumentDepth = kSiteConfigMaxDepth;
// The XML readers compare each attribute of an element with the others
// before they hand it on, so an element's attributes cost the square of
// their number; a document type's declarations would give an element
// attributes of its own (defaults), so a document that declares one is
// refused.
constexpr int kMaxAttributes = kSiteConfigMaxAttributes;

// What one pass over the characters of `text` finds before any XML reader
// sees it: the most attributes one element has, each '=' outside quotes
// within a tag (comments, processing instructions and character data
// sections aside), which counts what an attribute could be, so a
// well-formed element is never counted short; and whether the document
// declares a document type of its own (its declarations could give an
// element any number of default attributes, which no count of '=' sees).
inline char asciiOf(char c) { return c; }
// Any non-ASCII unit becomes 0x7f, which equals none of the markup characters the scan looks for.
// In the byte overload, UTF-8 bytes of multi-byte characters are 0x80 or above and likewise match
// nothing.
inline char asciiOf(QChar c) { return c.unicode() < 0x80 ? char(c.unicode()) : '\x7f'; }

// mostAttributes is the largest '=' count found in any single tag; documentType stops the scan at
// once.
struct Scanned {
    int mostAttributes = 0;
    bool documentType = false;
};

template <class Text>
Scanned scanned(const Text& text)
{
    // Text is a QString or a QByteArray; both offer size() and at(), and asciiOf narrows each unit
    // to one char.
    const qsizetype n = text.size();
    Scanned out;
    // True when the ASCII string s appears at position i. Running off the end counts as a
    // mismatch, so a cut-off "<!-" at the very end is treated as a plain tag.
    auto startsAt = [&](qsizetype i, const char* s) {
        for (qsizetype k = 0; s[k]; ++k)
            if (i + k >= n || asciiOf(text.at(i + k)) != s[k])
                return false;
        return true;
    };
    // Returns the index of the end marker, or n when the marker never appears, which ends the
    // outer loop; an unclosed comment swallows the rest of the text.
    auto skipTo = [&](qsizetype i, const char* end) {
        while (i < n && !startsAt(i, end))
            ++i;
        return i;
    };
    // Only '<' starts anything, so text between tags is passed over.
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiOf(text.at(i)) != '<')
            continue;
        if (startsAt(i, "<!--")) {
            // i lands on the first character of "-->". The loop's ++i then steps past it, and the
            // '-' and '>' left over are not '<', so they are skipped as well.
            i = skipTo(i + 4, "-->");
            continue;
        }
        if (startsAt(i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
            continue;
        }
        if (startsAt(i, "<?")) {
            i = skipTo(i + 2, "?>");
            continue;
        }
        // Matched case-sensitively, as XML spells it; what this misses is caught by the stream
        // reader's DTD case.
        if (startsAt(i, "<!DOCTYPE")) {
            out.documentType = true;
            return out;
        }
        // Inside a tag, each '=' outside quotes counts one: <a x="1" y='p=q'> counts 2, because
        // the '=' in 'p=q' is quoted. A closing tag counts 0.
        int attributes = 0;
        char quote = 0;
        // A quoted '>' does not close the tag, and an unclosed quote runs to the end of the text
        // without counting anything more.
        for (++i; i < n; ++i) {
            const char c = asciiOf(text.at(i));
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>') {
                break;
            }
        }
        // The maximum is kept, not a sum: ten tags of three attributes each give 3.
        out.mostAttributes = std::max(out.mostAttributes, attributes);
    }
    return out;
}

// Shared by the character scan and the stream reader, so both report a document type in the same
// words.
QString documentTypeRefusal()
{
    return QStringLiteral("it declares a document type of its own (<!DOCTYPE>), which a site configuration needs none "
                          "of: its declarations could give an element any number of attributes past the bound of %1.")
        .arg(kMaxAttributes);
}

// Why the document is refused (empty when it is not), read as a stream
// that keeps no tree. Being well-formed is left to the document reader.
template <class Text>
QString documentTooLarge(const Text& text, qint64 bytes)
{
    // Checked first, so an oversized input is refused before any pass over it; with the 4 MB bound
    // the message reads "larger than 4 MB". For a QString caller, bytes is its count of UTF-16
    // units.
    if (bytes > kMaxDocumentBytes)
        return QStringLiteral("it is larger than %1 MB.").arg(kMaxDocumentBytes / (1024 * 1024));
    // The character scan runs before QXmlStreamReader, so a document type or an overlong attribute
    // list is refused before any reader compares attributes.
    const Scanned scan = scanned(text);
    if (scan.documentType)
        return documentTypeRefusal();
    if (scan.mostAttributes > kMaxAttributes)
        return QStringLiteral("an element has more than %1 attributes.").arg(kMaxAttributes);
    // QXmlStreamReader builds no tree, so counting depth here uses no stack however deep the
    // nesting.
    QXmlStreamReader r(text);
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            // One the pass over the characters could not read (a document
            // in UTF-16): refused before its first element.
            return documentTypeRefusal();
        case QXmlStreamReader::StartElement:
            // With the bound of 64, an element nested inside 64 open ones is refused. Siblings do
            // not add up, because each end tag lowers the count.
            if (++depth > kMaxDocumentDepth)
                return QStringLiteral("its elements are nested more than %1 deep.").arg(kMaxDocumentDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return {};
}

// Every refusal or parse failure in ProcessXML is raised as error 91 from
// "cSiteConfig.ProcessXML", with the reason as its description.
lh::Error noRoot(const QString& why)
{
    return lh::Error(91, QStringLiteral("cSiteConfig.ProcessXML"), why);
}

} // namespace

void cSiteConfig::ProcessXML(const QString& XML)
{
    // For text, the size compared is its length in UTF-16 units, not in encoded bytes.
    const QString tooLarge = documentTooLarge(XML, qint64(XML.size()));
    if (!tooLarge.isEmpty()) {
        // Cleared before throwing, so a refused document leaves an empty configuration rather than
        // the previous one.
        Clear();
        throw noRoot(QStringLiteral("The document is refused: ") + tooLarge);
    }
    QDomDocument doc;
    QString msg;
    int line = 0, column = 0;
    if (!doc.setContent(XML, &msg, &line, &column)) {
        Clear();
        throw noRoot(QStringLiteral("The document is not well-formed XML: %1 (line %2, column %3).")
                         .arg(msg)
                         .arg(line)
                         .arg(column));
    }
    // Goes through the DOM-document overload, which takes the root element; the element overload
    // then clears before reading.
    ProcessXML(doc);
}

void cSiteConfig::ProcessXML(const QDomDocument& XML)
{
    // A document without a root gives a null element, which the element overload refuses.
    ProcessXML(XML.documentElement());
}

void cSiteConfig::ProcessXML(const QDomElement& XML)
{
    // Cleared before the null check, so even a rootless document empties the configuration. The
    // root's own tag name is not checked here; LoadSiteConfig checks it for files.
    Clear();
    if (XML.isNull())
        throw noRoot(QStringLiteral("The document has no root element."));
    readRoot(XML);
}

void cSiteConfig::ProcessXML(const QVariant& XML)
{
    // The type is tested exactly: a variant holding anything else, such as a number or a
    // QByteArray, is not converted and falls through to the message.
    if (XML.typeId() == QMetaType::QString) {
        ProcessXML(XML.toString());
        return;
    }
    if (XML.metaType() == QMetaType::fromType<QDomElement>()) {
        ProcessXML(XML.value<QDomElement>());
        return;
    }
    if (XML.metaType() == QMetaType::fromType<QDomDocument>()) {
        ProcessXML(XML.value<QDomDocument>());
        return;
    }
    // Only a message box is shown; nothing is cleared or thrown, and the caller goes on with the
    // configuration it had.
    lh::MsgBox(QStringLiteral("Invalid Data Type. Must me String or IXMLDOMElement"), lh::vbCritical | lh::vbOKOnly,
               QStringLiteral("ProcessXML"));
}

void cSiteConfig::readRoot(const QDomElement& root)
{
    // Only direct children of the root are examined and unknown names are ignored. A repeated
    // customer element overwrites the earlier one, so the last one wins.
    for (const QDomElement& node : elementsOf(root)) {
        const QString name = upperName(node);
        if (name == QLatin1String("CUSTOMER"))
            customer_->Name = textOf(node);
        else if (name == QLatin1String("ADDRESS1"))
            customer_->Address1 = textOf(node);
        else if (name == QLatin1String("ADDRESS2"))
            customer_->Address2 = textOf(node);
        else if (name == QLatin1String("CITY"))
            customer_->City = textOf(node);
        else if (name == QLatin1String("STATE"))
            customer_->State = textOf(node);
        else if (name == QLatin1String("ZIP"))
            customer_->ZIP = textOf(node);
        else if (name == QLatin1String("DISTRICTS")) {
            // Each child element of Districts becomes one district, whatever its name. Its fields
            // go into fresh and gathered first, and the district is added only after all its
            // children are read.
            for (const QDomElement& dnode : elementsOf(node)) {
                cDistrict fresh;
                auto gathered = std::make_shared<cSchoolDistricts>();
                for (const QDomElement& f : elementsOf(dnode)) {
                    const QString fn = upperName(f);
                    if (fn == QLatin1String("NUMBER"))
                        fresh.Number = textOf(f);
                    else if (fn == QLatin1String("NAME"))
                        fresh.Name = textOf(f);
                    else if (fn == QLatin1String("COUNTYNAME"))
                        fresh.CountyName = textOf(f);
                    else if (fn == QLatin1String("STATENAME"))
                        fresh.StateName = textOf(f);
                    else if (fn == QLatin1String("STATEABR"))
                        fresh.StateABR = textOf(f);
                    else if (fn == QLatin1String("SCHOOLDISTRICTS")) {
                        for (const QDomElement& s : elementsOf(f)) {
                            if (upperName(s) != QLatin1String("SCHOOLDISTRICT"))
                                continue;
                            QString code, sname;
                            for (const QDomElement& sf : elementsOf(s)) {
                                if (upperName(sf) == QLatin1String("CODE"))
                                    code = textOf(sf);
                                else if (upperName(sf) == QLatin1String("NAME"))
                                    sname = textOf(sf);
                            }
                            // Checked here, before Add would raise its own 457, so the message
                            // names both the code and the district. It is thrown before this
                            // district is added; districts added earlier stay.
                            if (gathered->IndexOf(code) > 0)
                                throw lh::Error(457, QStringLiteral("cSiteConfig.ProcessXML"),
                                                QStringLiteral("The school district code '%1' appears twice in district '%2'.")
                                                    .arg(code, fresh.Number));
                            gathered->Add(code, sname);
                        }
                    }
                }
                // Only now is the district added: its fields are copied, then each school district
                // goes into the new entry's own collection in the order read.
                auto d = districts_->Add(fresh.Number, fresh.Name);
                d->CountyName = fresh.CountyName;
                d->StateName = fresh.StateName;
                d->StateABR = fresh.StateABR;
                for (const auto& s : *gathered)
                    d->SchoolDistricts()->Add(s->Code, s->Name);
            }
        } else if (name == QLatin1String("IMPORTS")) {
            // As with districts, any child element counts as one import; a missing ClassName or
            // DisplayName leaves an empty string.
            for (const QDomElement& inode : elementsOf(node)) {
                QString cls, display;
                for (const QDomElement& f : elementsOf(inode)) {
                    if (upperName(f) == QLatin1String("CLASSNAME"))
                        cls = textOf(f);
                    else if (upperName(f) == QLatin1String("DISPLAYNAME"))
                        display = textOf(f);
                }
                // Add sets only ClassName, so DisplayName is set on the shared entry it returns.
                imports_->Add(cls)->DisplayName = display;
            }
        } else if (name == QLatin1String("PARCELFUNCTIONS")) {
            for (const QDomElement& pnode : elementsOf(node)) {
                // Fields are read into a local entry, with unknown children ignored and a repeated
                // one overwriting. The whole entry is then copied over the one Add creates, so the
                // stored entry has every field, not just ClassName.
                cParcelFunction pf;
                for (const QDomElement& f : elementsOf(pnode)) {
                    const QString fn = upperName(f);
                    if (fn == QLatin1String("CLASSNAME"))
                        pf.ClassName = textOf(f);
                    else if (fn == QLatin1String("METHODNUMBER"))
                        pf.MethodNumber = textOf(f);
                    else if (fn == QLatin1String("DISPLAYNAME"))
                        pf.DisplayName = textOf(f);
                    else if (fn == QLatin1String("BUTTONTEXT"))
                        pf.ButtonText = textOf(f);
                    else if (fn == QLatin1String("DESCRIPTION"))
                        pf.Description = textOf(f);
                    else if (fn == QLatin1String("VERSION"))
                        pf.Version = textOf(f);
                    else if (fn == QLatin1String("ICON"))
                        pf.ICON = textOf(f);
                    else if (fn == QLatin1String("TOOLTIPTEXT"))
                        pf.ToolTipText = textOf(f);
                }
                *parcelFunctions_->Add(pf.ClassName) = pf;
            }
        }
    }
}

namespace {

// A leaf only when its value is not blank; the value goes in untrimmed.
void leaf(QDomDocument& doc, QDomElement& parent, const QString& name, const QString& value)
{
    // Every site-configuration leaf reports its errors from "cSiteConfig.XML".
    AppendXmlLeaf(doc, parent, name, value, QStringLiteral("cSiteConfig.XML"));
}

// Characters an XML 1.0 document can carry (as text or as a reference).
bool xmlChar(char32_t c)
{
    // Allows tab, line feed, carriage return and everything from U+0020 up, except the surrogate
    // block U+D800 to U+DFFF and U+FFFE and U+FFFF. So U+0001 is refused and U+00E9 is allowed.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

void AppendXmlLeaf(QDomDocument& doc, QDomElement& parent, const QString& name, const QString& value,
                   const QString& source)
{
    // Whitespace-only values are dropped, so "  " writes no element, while " x " is written with
    // its spaces.
    if (value.trimmed().isEmpty())
        return;
    // Checked over code points, so a surrogate pair is one character. A refused character is named
    // with at least four hex digits, for example U+0001 for a \x01 in the value.
    for (const char32_t c : value.toUcs4()) {
        if (!xmlChar(c))
            throw lh::Error(5, source,
                            QStringLiteral("The value of %1 holds a character an XML document cannot carry (U+%2).")
                                .arg(name, QString::number(quint32(c), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    // Reached only when every character has passed, so a refused value leaves parent unchanged.
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(value));
    parent.appendChild(e);
}

QString cSiteConfig::XML() const
{
    QDomDocument doc;
    // Added as a processing instruction named xml, which gives <?xml version="1.0"?> at the head
    // of the text.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = doc.createElement(QStringLiteral("SiteConfig"));
    // Leaf names differ in case from readRoot's literals (Zip, not ZIP). Reading upper-cases
    // names, so the written text reads back into the same values, with blank ones left empty.
    leaf(doc, root, QStringLiteral("Customer"), customer_->Name);
    leaf(doc, root, QStringLiteral("Address1"), customer_->Address1);
    leaf(doc, root, QStringLiteral("Address2"), customer_->Address2);
    leaf(doc, root, QStringLiteral("City"), customer_->City);
    leaf(doc, root, QStringLiteral("State"), customer_->State);
    leaf(doc, root, QStringLiteral("Zip"), customer_->ZIP);

    // Container elements are written even when empty, and each District gets a SchoolDistricts
    // element even when it has none.
    QDomElement districts = doc.createElement(QStringLiteral("Districts"));
    for (const auto& d : *districts_) {
        QDomElement de = doc.createElement(QStringLiteral("District"));
        leaf(doc, de, QStringLiteral("Number"), d->Number);
        leaf(doc, de, QStringLiteral("Name"), d->Name);
        leaf(doc, de, QStringLiteral("CountyName"), d->CountyName);
        leaf(doc, de, QStringLiteral("StateName"), d->StateName);
        leaf(doc, de, QStringLiteral("StateABR"), d->StateABR);
        QDomElement sds = doc.createElement(QStringLiteral("SchoolDistricts"));
        for (const auto& s : *d->SchoolDistricts()) {
            QDomElement se = doc.createElement(QStringLiteral("SchoolDistrict"));
            leaf(doc, se, QStringLiteral("Code"), s->Code);
            leaf(doc, se, QStringLiteral("Name"), s->Name);
            sds.appendChild(se);
        }
        de.appendChild(sds);
        districts.appendChild(de);
    }
    root.appendChild(districts);

    QDomElement imports = doc.createElement(QStringLiteral("Imports"));
    for (const auto& i : *imports_) {
        QDomElement ie = doc.createElement(QStringLiteral("Import"));
        leaf(doc, ie, QStringLiteral("ClassName"), i->ClassName);
        leaf(doc, ie, QStringLiteral("DisplayName"), i->DisplayName);
        imports.appendChild(ie);
    }
    root.appendChild(imports);

    QDomElement functions = doc.createElement(QStringLiteral("ParcelFunctions"));
    for (const auto& p : *parcelFunctions_) {
        QDomElement pe = doc.createElement(QStringLiteral("ParcelFunction"));
        leaf(doc, pe, QStringLiteral("ClassName"), p->ClassName);
        leaf(doc, pe, QStringLiteral("MethodNumber"), p->MethodNumber);
        leaf(doc, pe, QStringLiteral("DisplayName"), p->DisplayName);
        leaf(doc, pe, QStringLiteral("ButtonText"), p->ButtonText);
        leaf(doc, pe, QStringLiteral("Description"), p->Description);
        leaf(doc, pe, QStringLiteral("Version"), p->Version);
        leaf(doc, pe, QStringLiteral("ICON"), p->ICON);
        leaf(doc, pe, QStringLiteral("ToolTipText"), p->ToolTipText);
        functions.appendChild(pe);
    }
    root.appendChild(functions);

    doc.appendChild(root);
    // An indent of -1 writes no line breaks or indentation. Any leaf may raise lh::Error 5 through
    // AppendXmlLeaf, in which case no text is returned.
    return doc.toString(-1);
}

cSiteConfig& SiteConfig()
{
    // A function-local static: built on the first call, empty until LoadSiteConfig or ProcessXML
    // fills it, and the same object from then on.
    static cSiteConfig config;
    return config;
}

QString SiteConfigPath()
{
    // Built from the folder of the running executable, not from the working directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(lh::files::SiteConfig);
}

SiteConfigLoad LoadSiteConfig(cSiteConfig& config, const QString& path)
{
    // Native separators are used only in messages; path itself is used for all file access.
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo fi(path);
    if (!fi.exists()) {
        // This case and every failure up to the root check clear the configuration, so such a
        // failure never leaves an older configuration in place.
        config.Clear();
        return {SiteConfigLoad::Missing,
                QStringLiteral("The site configuration file '%1' was not found: no districts, imports or parcel "
                               "functions are configured.")
                    .arg(shown)};
    }
    auto failed = [&](const QString& problem) {
        return SiteConfigLoad{SiteConfigLoad::Failed,
                              QStringLiteral("The site configuration file '%1' could not be read: %2").arg(shown, problem)};
    };
    QFile f(path);
    // A folder or other non-file at the path is refused before opening; an open failure reports
    // Qt's error text.
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) {
        config.Clear();
        return failed(fi.isFile() ? f.errorString() : QStringLiteral("it is not a file."));
    }
    // The size comes from the file information and is checked before readAll, so an oversized file
    // is never read into memory. An empty byte array is passed because only the size check can
    // fire.
    if (fi.size() > kMaxDocumentBytes) {
        config.Clear();
        return failed(documentTooLarge(QByteArray(), fi.size()));
    }
    // From the bytes, so an encoding the document declares is honoured.
    const QByteArray bytes = f.readAll();
    // The byte form of the scan. A UTF-16 file escapes the byte matches and is caught by the
    // stream reader's DTD case instead.
    const QString tooLarge = documentTooLarge(bytes, bytes.size());
    if (!tooLarge.isEmpty()) {
        config.Clear();
        return failed(tooLarge);
    }
    QDomDocument doc;
    QString msg;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &msg, &line, &column)) {
        config.Clear();
        return failed(QStringLiteral("it is not well-formed XML (%1, line %2, column %3).").arg(msg).arg(line).arg(column));
    }
    // Any other document (a file saved over it, another program's
    // configuration) would read as a configuration of nothing.
    const QString root = doc.documentElement().tagName();
    // Compared without regard to case, as readRoot matches names: <siteconfig> is accepted,
    // <Settings> is refused.
    if (root.compare(QLatin1String("SiteConfig"), Qt::CaseInsensitive) != 0) {
        config.Clear();
        return failed(QStringLiteral("its root element is <%1>, not <SiteConfig>: it is not a site configuration.").arg(root));
    }
    // ProcessXML clears and refills config itself. An lh::Error it can still raise here is a
    // school-district code given twice (457).
    try {
        config.ProcessXML(doc);
    } catch (const lh::Error& e) {
        // Not cleared here: districts read before the error stay in config, even though the status
        // is Failed.
        return failed(e.description());
    }
    // Default-constructed: status Loaded with an empty message.
    return {};
}
