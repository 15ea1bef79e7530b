/*
 * Gathers the shop's payment and shipping methods and serves their titles, descriptions, sort
 * orders and settings to choosers and lookups. Construction does the direct part: it finds the
 * language folder the bridge can read, loads the installed methods with their settings from the
 * database and queues one request per kind. The replies are decoded on the manager's thread and
 * merged on the main thread into the same key/value store that holds the settings. Only then are
 * the chooser filled and the event fired; until that point a title lookup normally gives the
 * method's code.
 */
#include "shopmodel/ShippingPayment.h"

#include "db/BridgeProfile.h"
#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "db/DatabaseInfo.h"
#include "db/PHPBridge.h"
#include "db/RequestsManager.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/ShopHelpers.h"
#include "model/StoreConnection.h"
#include "platform/curl/InternetUtils.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QMetaObject>
#include <QtCore/QMutex>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tb {

namespace {

// These names are both what the bridge is asked for and the keys under which the replies are
// stored, so request and lookup have to share them.
const QString kShippingPaymentTitle = QStringLiteral("text_title");
const QString kShippingPaymentDescription = QStringLiteral("text_description");

// The lock and the offer are local statics, built on first use, so registering an offer works
// whatever the order in which other globals are initialised.
QMutex& ShippingPaymentOfferLock()
{
    static QMutex lock;
    return lock;
}

// Hands out a reference to the shared offer: hold ShippingPaymentOfferLock while using it.
TNoBridgeWizardOffer& ShippingPaymentOffer()
{
    static TNoBridgeWizardOffer offer;
    return offer;
}

// Returns a copy so that the offer runs without the lock. QMutex is not recursive, and an offer
// that registered another one while the lock was held would block itself.
TNoBridgeWizardOffer RegisteredShippingPaymentOffer()
{
    QMutexLocker lock(&ShippingPaymentOfferLock());
    return ShippingPaymentOffer();
}

// A value of the reply as the text the lists keep; false for what is no
// single value (null, arrays, objects).
bool ShippingPaymentValueText(const QJsonValue& AValue, QString& AText)
{
    switch (AValue.type()) {
    case QJsonValue::String:
        AText = AValue.toString();
        return true;
    case QJsonValue::Double: {
        // Whole numbers without a fraction, as PHP wrote them.
        const double number = AValue.toDouble();
        // The range test comes first because converting a double too large for qint64 is
        // undefined. Below 1e15 a double still holds each whole number exactly. So 5.0 gives "5"
        // and 0.5 stays "0.5".
        const bool whole = std::abs(number) < 1e15 && double(qint64(number)) == number;
        AText = whole ? QString::number(qint64(number))
                      : QString::number(number, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QJsonValue::Bool:
        // As PHP prints them.
        AText = AValue.toBool() ? QStringLiteral("1") : QString();
        return true;
    default:
        return false;
    }
}

// The part of a shop key after a leading "<type>_": only the whole prefix
// goes ("payment_paypal" gives "paypal").
QString ShippingPaymentWithoutPrefix(const QString& AText, const QString& APrefix)
{
    return AText.startsWith(APrefix) ? AText.mid(APrefix.size()) : AText;
}

}  // namespace

// Affects components constructed from now on, as the offer is consulted only in the constructor.
// An empty offer removes the registered one.
void SetNoBridgeWizardOffer(TNoBridgeWizardOffer AOffer)
{
    QMutexLocker lock(&ShippingPaymentOfferLock());
    ShippingPaymentOffer() = std::move(AOffer);
}

TShippingPayment::TShippingPayment(QObject* AOwner, TShippingPaymentOptions AOptions)
    : TOCComponent(AOwner), FOptions(std::move(AOptions))
{
    // Has to be set before StartRequests, where ReadInstalled chooses the extension type by it.
    FShipping.IsShipping = true;
    bool started = StartRequests();
    // Only a failed first start outside the sandbox leads to the wizard. An offer in the options
    // takes precedence over the registered one, and if it returns true the start is tried once
    // more. An exception thrown by the offer is logged and leaves the object in dummy mode.
    if (!started && !ManagerSettings().IsSandbox()) {
        const TNoBridgeWizardOffer offer = FOptions.OfferConnectionWizard
            ? FOptions.OfferConnectionWizard
            : RegisteredShippingPaymentOffer();
        try {
            if (offer && offer())
                started = StartRequests();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TShippingPayment.Create"));
        }
    }
    FDummyMode = !started;
}

// The replies are read into this object's members: the manager's threads
// end before they go.
TShippingPayment::~TShippingPayment()
{
    FRequestManager.reset();
}

// Ordered by preference, as the caller takes the first folder that answers. Code "en-gb" and
// directory "english" give catalog/language/en-gb/extension, catalog/language/en-gb and
// catalog/language/english. Empty parts are left out, so the list can be empty.
QStringList TShippingPayment::LanguageFolderCandidates(
    const QString& ACode, const QString& ADirectory)
{
    const QString root = QStringLiteral("catalog/language/");
    QStringList folders;
    if (!ACode.isEmpty()) {
        folders << root + ACode + QStringLiteral("/extension");
        folders << root + ACode;
    }
    if (!ADirectory.isEmpty())
        folders << root + ADirectory;
    return folders;
}

// One link covers a whole folder of language scripts; the reply then names each script with its
// values. FindLanguageFolder uses the same link for its probe, so a folder that passes is asked in
// the same way later.
QString TShippingPayment::BridgeRequestLink(
    const QString& ABridgeAddress, const QString& AHash, const QString& AFolder)
{
    QString address = ABridgeAddress.trimmed();
    // A scheme-less address: the shop's login must not travel in the clear.
    if (!address.contains(QStringLiteral("://")))
        address = NormalizeUrl(address, TUrlScheme::usHttps);
    return GetBridgeUrlBase()
        .GenerateBridgeUrl(address, false)
        .AddTaskParam(QStringLiteral("get_var_from_script"))
        .AddHashParam(false, AHash)
        .AddParam(QStringLiteral("vars_names"),
            kShippingPaymentTitle + QLatin1Char(',') + kShippingPaymentDescription)
        .AddParam(QStringLiteral("vars_main_dir"), AFolder)
        .GetUrl();
}

// True means that both requests are queued, not that texts have arrived. A missing bridge address,
// no readable language folder or an exception gives false, and the constructor decides what
// follows.
bool TShippingPayment::StartRequests()
{
    try {
        const TBridgeProfile profile = BridgeProfiles()->Current();
        if (profile.BridgeAddress.trimmed().isEmpty())
            return false;
        const TKqHttpSetup setup =
            FOptions.HttpSetup ? *FOptions.HttpSetup : HttpSetupOf(profile.HTTPSettings);
        const QString hash = TBridgeUrlBase::GetBridgeHash();
        const QString folder = FindLanguageFolder(profile.BridgeAddress, hash, setup);
        if (folder.isEmpty())
            return false;
        // The constructor may call this twice; a manager left from the first attempt is used
        // again.
        if (!FRequestManager) {
            FRequestManager = std::make_unique<TRequestsManagerBase>(false, setup);
            if (FOptions.PollIntervalMs > 0)
                FRequestManager->SetPollInterval(FOptions.PollIntervalMs);
        }
        // The method lists are filled directly, while replies are merged later and only for codes
        // found in these lists. ReadInstalled logs its own errors, so a failed read does not stop
        // the requests.
        ReadInstalled(FPayMent);
        ReadInstalled(FShipping);
        QueueRequest(
            BridgeRequestLink(profile.BridgeAddress, hash, folder + QStringLiteral("/payment")),
            false);
        QueueRequest(
            BridgeRequestLink(profile.BridgeAddress, hash, folder + QStringLiteral("/shipping")),
            true);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShippingPayment.StartRequests"));
        return false;
    }
}

// Gives the first candidate folder for which the bridge answers a real request, or an empty text
// if there is no store connection, no language row or no answer. Errors of the queries are left to
// StartRequests to catch.
QString TShippingPayment::FindLanguageFolder(
    const QString& ABridgeAddress, const QString& AHash, const TKqHttpSetup& ASetup) const
{
    IStoreConnection* store = ci().smc();
    if (store == nullptr)
        return {};
    const QString table = QStringLiteral("`/*PREFIX*/") + ci().tnLanguage() + QLatin1Char('`');
    // Not every shop's language table has this column, and naming a missing one would fail the
    // whole query. Without it the folders come from the code alone.
    const bool hasDirectory =
        ci().dbi()->FieldsExist(ci().tnLanguage(), {QStringLiteral("directory")}, true);
    const QString columns =
        hasDirectory ? QStringLiteral("`code`, `directory`") : QStringLiteral("`code`");
    // The program's shop language, else the shop's first one.
    auto rows = store->Query(QStringLiteral("SELECT %1 FROM %2 WHERE `language_id` = %3")
                                 .arg(columns, table)
                                 .arg(GetCurrentLanguageId()));
    if (rows->rowCount() == 0)
        rows = store->Query(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY `language_id` LIMIT 1").arg(columns, table));
    if (rows->rowCount() == 0)
        return {};
    const QString code = rows->text(0, 0).trimmed();
    const QString directory = hasDirectory ? rows->text(0, 1).trimmed() : QString();
    // Only the payment subfolder is probed; the folder found is then used for shipping as well.
    for (const QString& folder : LanguageFolderCandidates(code, directory)) {
        TBridgeResponse response;
        const QString link =
            BridgeRequestLink(ABridgeAddress, AHash, folder + QStringLiteral("/payment"));
        if (TRequestsManagerBase::RequestIsSuccessed(link, response, false, ASetup))
            return folder;
    }
    return {};
}

// Reads the extensions of one type joined with their settings, one row per setting. The inner join
// means that an installed method without any setting is not listed. An exception is logged, and
// whatever was read before it stays.
void TShippingPayment::ReadInstalled(TGeneralInfo& AInfo)
{
    try {
        IStoreConnection* store = ci().smc();
        if (store == nullptr)
            return;
        const QString type =
            AInfo.IsShipping ? QStringLiteral("shipping") : QStringLiteral("payment");
        // Shops differ in the name of the column that groups settings, so the one present is used
        // for the join and for reading the rows.
        const QString keyColumn =
            ci().dbi()->FieldsExist(ci().tnSetting(), {QStringLiteral("code")}, true)
            ? QStringLiteral("code")
            : QStringLiteral("group");
        // From 3.0 on a method's settings are keyed "<type>_<code>". Single
        // quotes: a session under ANSI_QUOTES reads double ones as names.
        const QString join = ci().StoreVersion() > 29999
            ? QStringLiteral("CONCAT(e.`type`, '_', e.`code`)")
            : QStringLiteral("e.`code`");
        const auto rows =
            store->Query(QStringLiteral("SELECT s.* FROM `/*PREFIX*/%1` AS e "
                                        "JOIN `/*PREFIX*/%2` AS s ON s.`%3` = %4 "
                                        "WHERE e.`type` = '%5'")
                             .arg(ci().tnExtension(), ci().tnSetting(), keyColumn, join, type));
        // The query selects s.*, whose column order depends on the shop's table, so the positions
        // are looked up by name.
        const int keyIndex = rows->fieldIndex(keyColumn);
        const int nameIndex = rows->fieldIndex(QStringLiteral("key"));
        const int valueIndex = rows->fieldIndex(QStringLiteral("value"));
        if (keyIndex < 0 || nameIndex < 0 || valueIndex < 0)
            return;
        // Removing the prefix gives all store versions the same keys. A row "payment_paypal" with
        // "payment_paypal_status" is stored as code "paypal" and name "paypal_status"; an older
        // row "cod" with "cod_status" passes unchanged. SortOrder relies on this form.
        const QString prefix = type + QLatin1Char('_');
        for (qsizetype row = 0; row < rows->rowCount(); ++row) {
            const QString code = ShippingPaymentWithoutPrefix(rows->text(row, keyIndex), prefix);
            // A method has a row for each setting, so its code comes up repeatedly but is listed
            // once, in the order first met.
            if (!AInfo.List.contains(code))
                AInfo.List.append(code);
            const QString name = ShippingPaymentWithoutPrefix(rows->text(row, nameIndex), prefix);
            AInfo.DataList.insert(
                code + kShippingPaymentKeySeparator + name, rows->text(row, valueIndex));
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShippingPayment.GetDataBase"));
    }
}

void TShippingPayment::QueueRequest(const QString& ALink, bool AShipping)
{
    // Decoded on the action thread, taken in on the main thread (this
    // object's); a reply that arrives after the object went is dropped.
    FRequestManager->AddRequest(ALink, [this, AShipping](const QString& AReply) {
        // A reply that can't be decoded ends here: the kind stays unretrieved, its chooser is not
        // filled and its event does not fire. The queued call holds its own copy of the texts, so
        // nothing is shared between the two threads.
        TShippingPaymentTexts texts;
        if (!DecodeBridgeReply(AReply, texts))
            return;
        QMetaObject::invokeMethod(
            this, [this, AShipping, texts] { ApplyBridgeTexts(AShipping, texts); },
            Qt::QueuedConnection);
    });
}

// Expects an object of script paths, each with an object of values: {"x/payment/cod.php":
// {"text_title": "Cash"}} becomes texts["cod"]["text_title"] = "Cash". The result is cleared
// first, so a false return leaves it empty. An empty object is a valid reply and returns true.
bool TShippingPayment::DecodeBridgeReply(const QString& AReply, TShippingPaymentTexts& ATexts)
{
    ATexts.clear();
    if (AReply.trimmed().isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AReply.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject files = document.object();
    for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
        // PHP encodes an empty array as [], so a script without values may arrive as no object; it
        // is skipped without rejecting the rest.
        if (!file.value().isObject())
            continue;
        QString path = file.key();
        // A shop on a Windows server can send backslashes, which QFileInfo doesn't treat as
        // separators on other platforms. completeBaseName then drops only the last extension, so
        // "a.b.php" gives "a.b".
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString code = QFileInfo(path).completeBaseName();
        if (code.isEmpty())
            continue;
        const QJsonObject values = file.value().toObject();
        QHash<QString, QString>& texts = ATexts[code];
        for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
            QString text;
            if (ShippingPaymentValueText(value.value(), text))
                texts.insert(value.key(), text);
        }
    }
    return true;
}

void TShippingPayment::ApplyBridgeTexts(bool AShipping, const TShippingPaymentTexts& ATexts)
{
    TGeneralInfo& info = Info(AShipping);
    for (auto file = ATexts.constBegin(); file != ATexts.constEnd(); ++file) {
        // The folder can hold scripts of methods that aren't installed; their texts are dropped.
        // The others join the settings under the same kind of key and replace an entry that
        // already has it.
        if (!info.List.contains(file.key()))
            continue;
        for (auto value = file.value().constBegin(); value != file.value().constEnd(); ++value)
            info.DataList.insert(
                file.key() + kShippingPaymentKeySeparator + value.key(), value.value());
    }
    // The flag goes first because FillChooser does nothing without it, and the event last so that
    // its handler finds the texts and the chooser ready.
    info.IsRetrieved = true;
    FillChooser(info);
    if (info.AfterGetEvent)
        info.AfterGetEvent(this);
}

QList<TShippingPaymentItem> TShippingPayment::ChooserItems(bool AShipping) const
{
    const TGeneralInfo& info = Info(AShipping);
    QList<TShippingPaymentItem> items;
    for (const QString& code : info.List) {
        TShippingPaymentItem item;
        // A shipping value repeats the code, "flat" giving "flat.flat", while a payment value is
        // the plain code.
        item.Value = AShipping ? code + QLatin1Char('.') + code : code;
        item.Description = Value(AShipping, code, kShippingPaymentTitle);
        // -1 stands for no usable sort order, so a method whose setting really is -1 is also
        // placed among the unsorted ones.
        item.Tag = SortOrder(AShipping, code, -1);
        items.append(item);
    }
    // Those without a sort order go last, in the order they came.
    const auto unsorted = std::stable_partition(items.begin(), items.end(),
        [](const TShippingPaymentItem& AItem) { return AItem.Tag != -1; });
    // Sorts only the part before the partition point, and stably, so equal orders keep their list
    // order. With a = 3, b without one, c = 1 and d = 1 the result is c, d, a, b.
    std::stable_sort(items.begin(), unsorted,
        [](const TShippingPaymentItem& A, const TShippingPaymentItem& B) { return A.Tag < B.Tag; });
    return items;
}

// Called both when texts arrive and when an editor is set, so the chooser is filled whichever
// happens last.
void TShippingPayment::FillChooser(const TGeneralInfo& AInfo) const
{
    if (AInfo.IsRetrieved && AInfo.Editor != nullptr)
        AInfo.Editor->SetMethodItems(ChooserItems(AInfo.IsShipping));
}

// Null is accepted and detaches the chooser: later replies then fill nothing.
void TShippingPayment::SetPayMentEditor(IShippingPaymentChooser* AEditor)
{
    FPayMent.Editor = AEditor;
    FillChooser(FPayMent);
}

void TShippingPayment::SetShippingEditor(IShippingPaymentChooser* AEditor)
{
    FShipping.Editor = AEditor;
    FillChooser(FShipping);
}

// A handler set after the texts have arrived is called at once, inside this call; otherwise
// ApplyBridgeTexts calls it. Callers therefore need not care whether the reply came first, but
// must be ready for the immediate call.
void TShippingPayment::SetAfterGetPaymentEvent(TShippingPaymentEvent AEvent)
{
    FPayMent.AfterGetEvent = std::move(AEvent);
    if (FPayMent.IsRetrieved && FPayMent.AfterGetEvent)
        FPayMent.AfterGetEvent(this);
}

void TShippingPayment::SetAfterGetShippingEvent(TShippingPaymentEvent AEvent)
{
    FShipping.AfterGetEvent = std::move(AEvent);
    if (FShipping.IsRetrieved && FShipping.AfterGetEvent)
        FShipping.AfterGetEvent(this);
}

// ------------------------------------------------------------------ lookups

QString TShippingPayment::Value(
    bool AShipping, const QString& ACode, const QString& AValueName) const
{
    // A missing entry gives the method's code instead of an empty text, so a list always has
    // something to show. An entry that exists but is empty is returned empty.
    return Info(AShipping).DataList.value(ACode + kShippingPaymentKeySeparator + AValueName, ACode);
}

QString TShippingPayment::CodeAt(bool AShipping, int AIndex) const
{
    const QStringList& list = Info(AShipping).List;
    if (AIndex < 0 || AIndex >= list.size())
        throw EArgumentOutOfRange();
    return list.at(AIndex);
}

QString TShippingPayment::NameAt(bool AShipping, int AIndex) const
{
    // With no methods at all any index gives an empty name. Once the list has entries, an index
    // outside it throws from CodeAt.
    if (Info(AShipping).List.isEmpty())
        return {};
    return Value(AShipping, CodeAt(AShipping, AIndex), kShippingPaymentTitle);
}

// The setting's name repeats the code, so "flat" is looked up under "flat" and "flat_sort_order".
// A missing, empty or non-numeric value gives the default; " 3 " is trimmed and gives 3.
int TShippingPayment::SortOrder(bool AShipping, const QString& ACode, int ADefValue) const
{
    const QString key =
        ACode + kShippingPaymentKeySeparator + ACode + QStringLiteral("_sort_order");
    const auto found = Info(AShipping).DataList.constFind(key);
    if (found == Info(AShipping).DataList.constEnd())
        return ADefValue;
    bool ok = false;
    const int value = found.value().trimmed().toInt(&ok);
    return ok ? value : ADefValue;
}

QString TShippingPayment::PayMentCode(int AIndex) const
{
    return CodeAt(false, AIndex);
}

QString TShippingPayment::ShippingCode(int AIndex) const
{
    return CodeAt(true, AIndex);
}

QString TShippingPayment::PayMentName(int AIndex) const
{
    return NameAt(false, AIndex);
}

QString TShippingPayment::ShippingName(int AIndex) const
{
    return NameAt(true, AIndex);
}

QString TShippingPayment::PayMentName(const QString& ACode) const
{
    return Value(false, ACode, kShippingPaymentTitle);
}

QString TShippingPayment::ShippingName(const QString& ACode) const
{
    return Value(true, ACode, kShippingPaymentTitle);
}

// Without a description this gives the code, and unlike the shipping counterpart it does not try
// the title.
QString TShippingPayment::PayMentDescription(const QString& ACode) const
{
    return Value(false, ACode, kShippingPaymentDescription);
}

QString TShippingPayment::ShippingDescription(const QString& ACode) const
{
    const QString description = Value(true, ACode, kShippingPaymentDescription);
    // Value returns the code when there is no description, so a match means there is nothing
    // better to show and the title is used. If the title is missing too, the code comes back after
    // all.
    if (description.compare(ACode, Qt::CaseInsensitive) == 0)
        return Value(true, ACode, kShippingPaymentTitle);
    return description;
}

int TShippingPayment::PayMentSortOrder(const QString& ACode, int ADefValue) const
{
    return SortOrder(false, ACode, ADefValue);
}

int TShippingPayment::ShippingSortOrder(const QString& ACode, int ADefValue) const
{
    return SortOrder(true, ACode, ADefValue);
}

// AValueName is the name without the type prefix, such as "cod_status". A setting that doesn't
// exist returns ACode, so an empty result means a stored empty value.
QString TShippingPayment::PayMentValue(const QString& ACode, const QString& AValueName) const
{
    return Value(false, ACode, AValueName);
}

QString TShippingPayment::ShippingValue(const QString& ACode, const QString& AValueName) const
{
    return Value(true, ACode, AValueName);
}

}  // namespace tb
