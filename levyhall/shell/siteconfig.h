#pragma once
// The site configuration: which collector's office this installation serves
// (the customer), the tax districts with their school districts, the import
// plug-ins the import launcher offers and the parcel-function plug-ins the
// parcel screen shows as toolbar buttons. It lives in one XML document,
// "SiteConfig.xml" in the program folder, read once at start-up into the
// program-wide cSiteConfig (SiteConfig()).
//
// The classes hold plain texts and check nothing: what a value means is up
// to the code that reads it. Entries are shared: whoever holds one may read
// and change it. Collections count from 1, keep the order of Add, and can be
// walked with a range-for. Item and Remove raise lh::Error 9 for a position
// that is not there, 5 for a key that is not there; cSchoolDistricts refuses
// a second entry with the same code (keys compared without regard to case)
// with lh::Error 457.

#include "platform/runtime/error.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// Base of the collection classes: an ordered list of shared entries.
template <class T>
class cCollection {
public:
    using Ptr = std::shared_ptr<T>;

    int Count() const { return int(items_.size()); }
    // The entry at a position from 1 to Count.
    Ptr Item(int index) const
    {
        checkIndex(index);
        return items_.at(index - 1);
    }
    void Remove(int index)
    {
        checkIndex(index);
        items_.removeAt(index - 1);
    }

    // NewEnum: for (const auto& d : *SiteConfig().Districts()) ...
    typename QList<Ptr>::const_iterator begin() const { return items_.cbegin(); }
    typename QList<Ptr>::const_iterator end() const { return items_.cend(); }

protected:
    void checkIndex(int index) const
    {
        if (index < 1 || index > items_.size())
            throw lh::Error::subscriptOutOfRange(QStringLiteral("Collection"));
    }
    QList<Ptr> items_;
};

class cCustomer {
public:
    QString Name;
    QString Address1;
    QString Address2;
    QString City;
    QString State;
    QString ZIP;
};

class cSchoolDistrict {
public:
    QString Code;
    QString Name;
};

// School districts of one district, keyed by Code. It has no Clear.
class cSchoolDistricts : public cCollection<cSchoolDistrict> {
public:
    // Raises lh::Error 457 when a school district with this code is there.
    Ptr Add(const QString& Code, const QString& Name);
    using cCollection::Item;
    using cCollection::Remove;
    Ptr Item(const QString& key) const;
    void Remove(const QString& key);
    // Index of the entry with this key (0 when none).
    int IndexOf(const QString& key) const;
};

class cDistrict {
public:
    cDistrict() : schoolDistricts_(std::make_shared<cSchoolDistricts>()) {}

    QString Number;
    QString Name;
    QString CountyName;
    QString StateName;
    QString StateABR;

    std::shared_ptr<cSchoolDistricts> SchoolDistricts() const { return schoolDistricts_; }
    void setSchoolDistricts(std::shared_ptr<cSchoolDistricts> s) { schoolDistricts_ = std::move(s); }

private:
    std::shared_ptr<cSchoolDistricts> schoolDistricts_;
};

class cDistricts : public cCollection<cDistrict> {
public:
    // The numbers of all districts as they stand, joined by "," (a blank
    // number gives an empty item); the empty text when there are none.
    QString DistrictNumbersasString() const;
    Ptr Add(const QString& Number, const QString& Name);
    void Clear() { items_.clear(); }
};

class cImport {
public:
    QString ClassName;   // the plug-in's class name, e.g. Shirefile.Import
    QString DisplayName; // the line the import launcher shows
};

class cImports : public cCollection<cImport> {
public:
    Ptr Add(const QString& ClassName);
    void Clear() { items_.clear(); }
};

class cParcelFunction {
public:
    QString ClassName;    // the plug-in's class name, e.g. Lampwick.PF
    QString MethodNumber; // its leading number chooses Method1 or Method2
    QString DisplayName;
    QString ButtonText;
    QString Description;
    QString Version;
    QString ICON;         // key of the toolbar picture
    QString ToolTipText;
};

class cParcelFunctions : public cCollection<cParcelFunction> {
public:
    Ptr Add(const QString& ClassName);
    void Clear() { items_.clear(); }
};

class cSiteConfig {
public:
    cSiteConfig();

    std::shared_ptr<cDistricts> Districts() const { return districts_; }
    void setDistricts(std::shared_ptr<cDistricts> d) { districts_ = std::move(d); }
    std::shared_ptr<cCustomer> Customer() const { return customer_; }
    std::shared_ptr<cImports> Imports() const { return imports_; }
    std::shared_ptr<cParcelFunctions> ParcelFunctions() const { return parcelFunctions_; }

    // Replaces the whole configuration with the one in the document: a
    // document's text, a DOM document, or an element that serves as root
    // (its own name does not matter). Element names are matched without
    // regard to case; comments and stray text count for nothing.
    //
    // Text that is not well-formed XML, or a document without a root, clears
    // the configuration and raises lh::Error 91 saying what is wrong. A second
    // school district with the same code in one district raises 457; what was
    // read before it stays.
    void ProcessXML(const QString& XML);
    void ProcessXML(const QDomDocument& XML);
    void ProcessXML(const QDomElement& XML);
    // Any other kind of value: "Invalid Data Type. Must me String or
    // IXMLDOMElement" (title "ProcessXML", critical icon), and the
    // configuration stays as it was. A text in the variant is read as above.
    void ProcessXML(const QVariant& XML);

    // Empties the configuration; the collection objects stay the same ones.
    void Clear();

    // The configuration as document text, no indentation, entries in order,
    // blank values left out.
    QString XML() const;

private:
    void readRoot(const QDomElement& root);

    std::shared_ptr<cDistricts> districts_;
    std::shared_ptr<cCustomer> customer_;
    std::shared_ptr<cImports> imports_;
    std::shared_ptr<cParcelFunctions> parcelFunctions_;
};

// The program-wide site configuration, empty until start-up loads it.
cSiteConfig& SiteConfig();

// The outcome of loading "SiteConfig.xml".
struct SiteConfigLoad {
    enum Status {
        Loaded,  // read; message is empty
        Missing, // no file: the configuration is empty and message is a warning
        Failed,  // malformed, unreadable, or a school-district code twice:
                 // message names the file and the problem; start-up ends
    };
    Status status = Loaded;
    QString message;
};

// Appends <name>value</name> to `parent` when the value is not blank (the
// leaf rule of the documents the program writes). A value holding a
// character no XML document can carry (a control character other than tab,
// line feed and carriage return) is refused with lh::Error 5 naming the
// element, from `source`: the document would not be XML.
void AppendXmlLeaf(QDomDocument& doc, QDomElement& parent, const QString& name, const QString& value,
                   const QString& source);

// "SiteConfig.xml" in the program folder.
QString SiteConfigPath();

// What a site configuration may cost, file or text: a configuration names
// an office, a few districts and plug-ins (a few kilobytes, five levels
// deep, a handful of attributes to an element, no document type of its
// own). A document past a bound, or one that declares a document type
// (whose declarations could give an element any number of default
// attributes), is refused naming why, before any XML reader builds anything
// of it, so a load takes time linear in the document's size.
inline constexpr qint64 kSiteConfigMaxBytes = 4 * 1024 * 1024;
inline constexpr int kSiteConfigMaxDepth = 64;
inline constexpr int kSiteConfigMaxAttributes = 64;

// Reads the file into `config` (Clear first). Never throws.
SiteConfigLoad LoadSiteConfig(cSiteConfig& config, const QString& path = SiteConfigPath());
