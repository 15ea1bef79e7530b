/*
 * Turns transfer kinds, priorities and states into numbers and display texts, stores the result of
 * an immediate task, and completes image downloads. Display texts are looked up by ordinal through
 * nameOf, so each name list must keep the order of its enum. CommonOnTaskFinish checks the first
 * bytes, decodes the data, then decides separately whether to show the picture and whether to
 * cache the received bytes. The error picture carries a text mark that keeps it out of the cache.
 */
#include "transfer/TransferTaskTypes.h"

#include "foundation/Log.h"
#include "foundation/SharedTexts.h"
#include "transfer/ImageCache.h"

#include <QtGui/QPainter>

namespace tb {

// Creates just the container of AType; the other pointers stay null, which is how the copying
// setters recognise a kind that does not match.
TFtpTaskResultClass::TFtpTaskResultClass(TFtpTaskResultEnum AType) : FTypeValue(AType)
{
    switch (AType) {
    case TFtpTaskResultEnum::ftrStringList:
        FStringList = std::make_unique<QStringList>();
        break;
    case TFtpTaskResultEnum::ftrTaskResultObj:
        // Starts as a failure with an empty message, so the result does not read as a success
        // before SetValue has run.
        FFtpTaskResultObj = std::make_unique<TFTPTaskResultObj>(false, QString());
        break;
    case TFtpTaskResultEnum::ftrClientListItems:
        FFtpClientListItems = std::make_unique<TFTPClientListItems>();
        break;
    case TFtpTaskResultEnum::ftrBool:
        break;
    }
}

// Sets the flag whatever the kind is. Like the other overloads it returns the object itself, so
// calls can be chained.
TFtpTaskResultClass& TFtpTaskResultClass::SetValue(bool ABoolValue)
{
    FBoolVal = ABoolValue;
    return *this;
}

TFtpTaskResultClass& TFtpTaskResultClass::SetValue(const QStringList& AStringList)
{
    if (FStringList)
        *FStringList = AStringList;
    return *this;
}

TFtpTaskResultClass& TFtpTaskResultClass::SetValue(bool ASuccessful, const QString& AErrorMessage)
{
    if (FFtpTaskResultObj)
        FFtpTaskResultObj->SetTaskResult({ASuccessful, AErrorMessage});
    return *this;
}

TFtpTaskResultClass& TFtpTaskResultClass::SetValue(const TFTPClientListItems& AClientListItems)
{
    if (FFtpClientListItems)
        *FFtpClientListItems = AClientListItems;
    return *this;
}

namespace {

QString cv(const char* AName)
{
    return SharedCV(QString::fromLatin1(AName));
}

// Uses AID as an index into ANames. An ID outside the list gives the unknown text: with three
// names 2 is the last valid ID, and both 3 and the -1 of GetTaskStateID end at "cvUnknown".
QString nameOf(int AID, std::initializer_list<const char*> ANames)
{
    if (AID >= 0 && AID < static_cast<int>(ANames.size()))
        return cv(ANames.begin()[AID]);
    return cv("cvUnknown");
}

// The first two bytes of GIF, BMP, PNG and JPEG data.
bool hasPictureSignature(const QByteArray& AData)
{
    // Both bytes are read below, so shorter data must stop here. CommonOnTaskFinish also relies on
    // this when it reads the first byte.
    if (AData.size() < 2)
        return false;
    // Where char is signed, 0x89 and 0xFF would read as negative numbers and match nothing, hence
    // the cast.
    const auto b0 = static_cast<unsigned char>(AData[0]);
    const auto b1 = static_cast<unsigned char>(AData[1]);
    return (b0 == 0x47 && b1 == 0x49) || (b0 == 0x42 && b1 == 0x4D) || (b0 == 0x89 && b1 == 0x50)
        || (b0 == 0xFF && b1 == 0xD8);
}

// Removes one leading slash, then blanks and case: "/img/a.jpg " becomes "IMG/A.JPG". The slash
// goes first, so one that follows a blank stays.
QString comparableName(QString AName)
{
    if (AName.startsWith(QLatin1Char('/')))
        AName.remove(0, 1);
    return AName.trimmed().toUpper();
}

}  // namespace

int TFtpHttpUnit::GetTaskTypeID(TTaskType ATaskType)
{
    return ATaskType == TTaskType::ttSize ? -1 : static_cast<int>(ATaskType);
}

QString TFtpHttpUnit::GetTaskTypeName(int ATaskTypeID)
{
    // Positions 5 and 7 share one text on purpose of the lookup: both list kinds need an entry, or
    // the later ordinals would shift.
    return nameOf(ATaskTypeID,
        {"cvCustom", "cvUpload", "cvDownload", "cvDelete", "cvFileExists", "cvFileList",
            "cvTestConnect", "cvFileList"});
}

int TFtpHttpUnit::GetTaskPriorityID(TTaskPriority ATaskPriority)
{
    return static_cast<int>(ATaskPriority);
}

QString TFtpHttpUnit::GetTaskPriorityName(int ATaskPriorityID)
{
    return nameOf(ATaskPriorityID,
        {"cvLowest", "cvLower", "cvNormal", "cvHigher", "cvHighest", "cvImmediate"});
}

int TFtpHttpUnit::GetTaskStateID(TTaskState ATaskState)
{
    return ATaskState == TTaskState::tsExecuted ? -1 : static_cast<int>(ATaskState);
}

QString TFtpHttpUnit::GetTaskStateName(int ATaskStateID)
{
    return nameOf(ATaskStateID, {"cvWaiting", "cvExecuting", "cvStopped"});
}

int TFtpHttpUnit::TaskQueueTypeToInt(TTaskQueueTypeEnum ATaskQueueType)
{
    return static_cast<int>(ATaskQueueType);
}

TTaskQueueTypeEnum TFtpHttpUnit::TaskQueueTypeToType(int ATaskQueue)
{
    return ATaskQueue == 1 ? TTaskQueueTypeEnum::tqtHttp : TTaskQueueTypeEnum::tqtFtp;
}

bool TFtpHttpUnit::IsSuccessComplete(const ITransferTaskOutcome* Sender)
{
    return Sender != nullptr && Sender->IsSuccessComplete();
}

QImage TFtpHttpUnit::ErrorImage()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 6));
    painter.drawLine(14, 14, 50, 50);
    painter.drawLine(50, 14, 14, 50);
    // With antialiasing a pen 2 wide centred on 1 and 63 covers 0 to 2 and 62 to 64, so the frame
    // meets the image edge uncut.
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    painter.drawRect(1, 1, 62, 62);
    painter.end();
    // IsErrorImage reads this same key and value; change them together.
    image.setText(QStringLiteral("tb-error-picture"), QStringLiteral("1"));
    return image;
}

bool TFtpHttpUnit::IsErrorImage(const QImage& AImage)
{
    return AImage.text(QStringLiteral("tb-error-picture")) == QStringLiteral("1");
}

void TFtpHttpUnit::CommonOnTaskFinish(QImage* ATargetImage, const QString& ATestFullFileName,
    const ITransferTaskOutcome* ASender, bool AOnlySaveToCache, TCacheImageList* ACache,
    const QString& ACacheName)
{
    // A null target ends the call before the cache is reached, so a caller that only wants caching
    // must pass an image too.
    if (ATargetImage == nullptr)
        return;
    try {
        if (ASender == nullptr) {
            if (!AOnlySaveToCache && ACache != nullptr) {
                const QImage cached =
                    ACache->RetImageByName(ACacheName.isEmpty() ? ATestFullFileName : ACacheName);
                if (!cached.isNull())
                    *ATargetImage = cached;
            }
            return;
        }
        if (!ASender->IsSuccessComplete())
            return;
        const QByteArray* data = ASender->ReceivedData();
        if (data == nullptr || !hasPictureSignature(*data))
            return;
        QImage picture;
        // Among the accepted signatures JPEG alone begins with 0xFF, so one byte is enough to
        // choose the loader.
        const bool isJpeg = static_cast<unsigned char>(data->at(0)) == 0xFF;
        picture = isJpeg ? TImageConverter::LoadImageWithCorrectOrientation(*data)
                         : QImage::fromData(*data);
        // The signature fitted but decoding failed, as with truncated data. The error picture
        // takes its place and can be shown, while isError stops the caching below.
        if (picture.isNull()) {
            WriteLog(QStringLiteral("The picture \"%1\" cannot be read.")
                         .arg(ASender->OutcomeSourceFilename()),
                QStringLiteral("TFtpHttpUnit.CommonOnTaskFinish_LoadFromStream"));
            picture = ErrorImage();
        }
        const bool isError = IsErrorImage(picture);
        const QString source = ASender->OutcomeSourceFilename();
        // "/Shop/a.jpg" and "shop/A.JPG" both compare as "SHOP/A.JPG" and match. A picture that no
        // longer matches is not shown but can still be cached.
        if (!AOnlySaveToCache && comparableName(source) == comparableName(ATestFullFileName))
            *ATargetImage = picture;
        if (!isError && ACache != nullptr) {
            QString name = ACacheName.isEmpty() ? source.trimmed() : ACacheName;
            // Strips leading slashes until none is left, unlike comparableName: "//img/a.jpg"
            // becomes "img/a.jpg".
            while (name.startsWith(QLatin1Char('/')))
                name.remove(0, 1);
            ACache->AddImageToList(name, *data, true);
        }
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()), QStringLiteral("TFtpHttpUnit.CommonOnTaskFinish"));
    }
}

}  // namespace tb
