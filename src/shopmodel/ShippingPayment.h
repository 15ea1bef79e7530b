#pragma once
// TShippingPayment: the shipping and payment methods the shop has installed,
// their settings (status, sort order, cost ...) and their titles.
//
// The titles live in the shop's language files, which the bridge reads for
// us (task get_var_from_script, one request per kind, signed like every
// bridge request). Once the bridge has answered for the shop's language
// folder, the installed methods and their settings are read from the shop
// database (`extension` joined with `setting`) and the two title requests
// go out. A lookup of anything not known (a title before its reply came,
// everything when the bridge cannot be reached: dummy mode, empty lists)
// falls back to the method code itself, so callers never get an empty
// title for an installed method.
//
// When the requests cannot even start, the instance asks its creator's hook
// (or the hook the windows registered, SetNoBridgeWizardOffer) whether the
// connection wizard should run, and tries once more after it ran. It never
// opens a dialog itself.
//
// Threads: made and used on the main thread, which must run its events for
// the titles to arrive. The bridge replies are decoded on the request
// manager's action thread and handed to the main thread, where the lists
// are updated, the choosers filled and the events called.

#include "model/ConnectionInfoComponent.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tb {

class TRequestsManagerBase;
class TShippingPayment;

// One entry of a method chooser.
struct TShippingPaymentItem {
    QString Value;  // the code; for shipping "code.code", the shop's form of a shipping code
    QString Description;  // the title
    int Tag = -1;  // the sort order, -1 when the method has none
};

// The "Shipping Method" or "Payment Method" chooser of the order editor, as
// the methods fill it. The editor implements it and clears the methods'
// pointer to it (SetShippingEditor(nullptr) ...) before it goes. Main thread.
class IShippingPaymentChooser {
public:
    virtual ~IShippingPaymentChooser() = default;
    // The chooser lists exactly these entries, in this order, and may be
    // edited (a code typed in that is not listed).
    virtual void SetMethodItems(const QList<TShippingPaymentItem>& AItems) = 0;
};

using TShippingPaymentEvent = std::function<void(TShippingPayment* ASender)>;

// What is known of one kind of method.
struct TGeneralInfo {
    // code + kShippingPaymentKeySeparator + value name -> value.
    QHash<QString, QString> DataList;
    // The installed codes, in the order of first appearance, no duplicates.
    QStringList List;
    bool IsRetrieved = false;  // the bridge reply was processed
    bool IsShipping = false;
    IShippingPaymentChooser* Editor = nullptr;
    TShippingPaymentEvent AfterGetEvent;
};

inline const QString kShippingPaymentKeySeparator = QStringLiteral("||~-~->||");

// The bridge's titles of one kind: method code -> value name -> text.
using TShippingPaymentTexts = QHash<QString, QHash<QString, QString>>;

// Asked when the bridge requests cannot start: true when the user chose to
// run the connection wizard and it ran (the requests are then tried once
// more). Main thread.
using TNoBridgeWizardOffer = std::function<bool()>;

// The offer used by instances whose creator handed none (the orders library
// registers the one that shows its dialog); an empty one removes it.
void SetNoBridgeWizardOffer(TNoBridgeWizardOffer AOffer);

struct TShippingPaymentOptions {
    // Replaces the registered offer for this instance.
    TNoBridgeWizardOffer OfferConnectionWizard;
    // The HTTP client of the bridge requests (TLS, proxy, CA file); none:
    // the current profile's HTTP settings.
    std::optional<TKqHttpSetup> HttpSetup;
    // How long the request threads rest between two looks at their queues
    // (milliseconds); 0: the request manager's own pace.
    int PollIntervalMs = 0;
};

class TShippingPayment : public TOCComponent {
public:
    // Reads the installed methods and starts the bridge requests (see the
    // file comment). The bridge's folder probes block for their time.
    // AOwner hands the shop connection information down. Never throws for
    // a missing bridge or a failed read: those leave the lists as far as
    // they got and are logged.
    explicit TShippingPayment(QObject* AOwner, TShippingPaymentOptions AOptions = {});
    ~TShippingPayment() override;

    int PayMentCount() const { return int(FPayMent.List.size()); }
    int ShippingCount() const { return int(FShipping.List.size()); }
    // Throws EArgumentOutOfRange for an index outside the list.
    QString PayMentCode(int AIndex) const;
    QString ShippingCode(int AIndex) const;
    // The title of the code at the index; empty when there are no codes.
    QString PayMentName(int AIndex) const;
    QString ShippingName(int AIndex) const;
    // The value "text_title" of the code.
    QString PayMentName(const QString& ACode) const;
    QString ShippingName(const QString& ACode) const;
    // The value "text_description"; for shipping the title when the
    // description is only the code (compared without regard to case).
    QString PayMentDescription(const QString& ACode) const;
    QString ShippingDescription(const QString& ACode) const;
    // The setting ACode + "_sort_order" as a number; ADefValue when it is
    // missing or no number.
    int PayMentSortOrder(const QString& ACode, int ADefValue) const;
    int ShippingSortOrder(const QString& ACode, int ADefValue) const;
    // The entry ACode + separator + AValueName; the code itself when there
    // is none.
    QString PayMentValue(const QString& ACode, const QString& AValueName) const;
    QString ShippingValue(const QString& ACode, const QString& AValueName) const;

    IShippingPaymentChooser* PayMentEditor() const { return FPayMent.Editor; }
    IShippingPaymentChooser* ShippingEditor() const { return FShipping.Editor; }
    // Stores the chooser and fills it when that kind is already retrieved.
    void SetPayMentEditor(IShippingPaymentChooser* AEditor);
    void SetShippingEditor(IShippingPaymentChooser* AEditor);
    // Stores the event; calls it at once when that kind is already retrieved.
    void SetAfterGetPaymentEvent(TShippingPaymentEvent AEvent);
    void SetAfterGetShippingEvent(TShippingPaymentEvent AEvent);

    // True until the bridge requests could be queued.
    bool DummyMode() const { return FDummyMode; }
    bool PayMentRetrieved() const { return FPayMent.IsRetrieved; }
    bool ShippingRetrieved() const { return FShipping.IsRetrieved; }

    // The chooser entries of a kind: one per code, ordered by sort order,
    // those without one last in their order of the list.
    QList<TShippingPaymentItem> ChooserItems(bool AShipping) const;

    // The bridge's reply of one kind decoded: for each member (a language
    // file's path), its file name without folder and extension is the
    // code, and its members are the value names with their texts (JSON
    // strings decoded, numbers and Booleans as their text). False when the
    // reply is no JSON object (a blank reply too). Any thread.
    static bool DecodeBridgeReply(const QString& AReply, TShippingPaymentTexts& ATexts);
    // A decoded reply taken in as the bridge's answer: the texts of
    // installed codes enter the list (others are ignored), the kind is
    // retrieved, its chooser filled and its event called. Main thread.
    void ApplyBridgeTexts(bool AShipping, const TShippingPaymentTexts& ATexts);

    // The language folders the instance probes, in order, for the language
    // code and directory: "catalog/language/<code>/extension",
    // "catalog/language/<code>", "catalog/language/<directory>".
    static QStringList LanguageFolderCandidates(const QString& ACode, const QString& ADirectory);
    // The request link of one folder: the profile's bridge address
    // ("https://" put in front when it has no scheme), the task, the
    // credentials hash (which BridgeSend signs with and never sends),
    // the value names and the URL-encoded folder.
    static QString BridgeRequestLink(
        const QString& ABridgeAddress, const QString& AHash, const QString& AFolder);

private:
    bool StartRequests();
    // The first candidate folder whose payment folder the bridge reads;
    // empty when none.
    QString FindLanguageFolder(
        const QString& ABridgeAddress, const QString& AHash, const TKqHttpSetup& ASetup) const;
    void ReadInstalled(TGeneralInfo& AInfo);
    void QueueRequest(const QString& ALink, bool AShipping);
    void FillChooser(const TGeneralInfo& AInfo) const;
    QString Value(bool AShipping, const QString& ACode, const QString& AValueName) const;
    QString CodeAt(bool AShipping, int AIndex) const;
    QString NameAt(bool AShipping, int AIndex) const;
    int SortOrder(bool AShipping, const QString& ACode, int ADefValue) const;
    const TGeneralInfo& Info(bool AShipping) const { return AShipping ? FShipping : FPayMent; }
    TGeneralInfo& Info(bool AShipping) { return AShipping ? FShipping : FPayMent; }

    TShippingPaymentOptions FOptions;
    TGeneralInfo FPayMent;
    TGeneralInfo FShipping;
    bool FDummyMode = true;
    std::unique_ptr<TRequestsManagerBase> FRequestManager;
};

}  // namespace tb
