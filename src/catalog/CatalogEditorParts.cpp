#include "catalog/CatalogEditorParts.h"

#include "foundation/LogFacade.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tb {

namespace {

// The least width of a grid with an HTML editor beside it.
constexpr int kGridBesideHtmlWidth = 300;

// A rich-text view that never loads a resource: pictures, style sheets and
// links of a description stay what they are, text.
class TSealedTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

namespace standin {

// --- Edit properties ---------------------------------------------------------------------

QString TTbMemoEditProperties::displayText(const QVariant& AValue) const
{
    const QString text = AValue.isNull() ? QString() : AValue.toString();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end) + QStringLiteral(" ...");
}

QWidget* TTbMemoEditProperties::createEditor(QWidget* AParent) const
{
    auto* edit = new QPlainTextEdit(AParent);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setTabChangesFocus(true);
    return edit;
}

void TTbMemoEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(AEditor))
        edit->setPlainText(AValue.isNull() ? QString() : AValue.toString());
}

QVariant TTbMemoEditProperties::editorValue(QWidget* AEditor) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(AEditor))
        return edit->toPlainText();
    return {};
}

QString TTbRadioButtonPropertiesEnabledDisabled::displayText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return {};
    return AValue.toInt() != 0 ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

QWidget* TTbRadioButtonPropertiesEnabledDisabled::createEditor(QWidget* AParent) const
{
    auto* box = new QComboBox(AParent);
    box->addItem(QStringLiteral("Enabled"), 1);
    box->addItem(QStringLiteral("Disabled"), 0);
    return box;
}

void TTbRadioButtonPropertiesEnabledDisabled::setEditorValue(
    QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* box = qobject_cast<QComboBox*>(AEditor))
        box->setCurrentIndex(AValue.toInt() != 0 ? 0 : 1);
}

QVariant TTbRadioButtonPropertiesEnabledDisabled::editorValue(QWidget* AEditor) const
{
    if (auto* box = qobject_cast<QComboBox*>(AEditor))
        return box->currentData();
    return {};
}

QString TTbDateEditProperties::displayText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return {};
    const QDateTime at = AValue.toDateTime();
    if (!at.isValid())
        return AValue.toString();
    return QLocale().toString(at, QLocale::ShortFormat);
}

// --- Design tab ----------------------------------------------------------------------------

TFrameEditorEntityLayout::TFrameEditorEntityLayout(
    TSharedModelEditDataBase& AModel, const QString& ALayoutField, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent), FLayoutField(ALayoutField)
{
    setObjectName(QStringLiteral("FrameEditorEntityLayout"));
    CreateColumns();
}

void TFrameEditorEntityLayout::CreateColumns()
{
    FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), true, QStringLiteral("Store"));
    FTbGrid->CreateColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesLayout>(), FLayoutField,
        false, QStringLiteral("Layout Override"));
    FinishColumns();
}

// --- HTML text -----------------------------------------------------------------------------

TFrameHtmlEditorBrantle::TFrameHtmlEditorBrantle(
    TSharedModelEditDataBase& AModel, const QString& AFieldName, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent), FFieldName(AFieldName)
{
    setObjectName(QStringLiteral("FrameHtmlEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    FSource = new QPlainTextEdit(splitter);
    FSource->setObjectName(QStringLiteral("HtmlSource"));
    FSource->setPlaceholderText(QStringLiteral("HTML"));
    FPreview = new TSealedTextEdit(splitter);
    FPreview->setObjectName(QStringLiteral("HtmlPreview"));
    FPreview->setReadOnly(true);
    splitter->addWidget(FSource);
    splitter->addWidget(FPreview);
    layout->addWidget(splitter);
    connect(FSource, &QPlainTextEdit::textChanged, this, [this] { SourceEdited(); });
    FLinked = &AModel.DataSet().Data();
    FLinked->addDataLink(this);
    LoadValue();
}

TFrameHtmlEditorBrantle::~TFrameHtmlEditorBrantle()
{
    if (FLinked)
        FLinked->removeDataLink(this);
}

void TFrameHtmlEditorBrantle::LoadValue()
{
    const QString value =
        FModel->GetField(FFieldName) ? FModel->FieldValueAsString(FFieldName) : QString();
    if (value != FSource->toPlainText()) {
        FWriting = true;
        FSource->setPlainText(value);
        FWriting = false;
    }
    FPreview->setHtml(value);
}

void TFrameHtmlEditorBrantle::DoEdit(const QList<int>& AIdList)
{
    TOCFrameEditor::DoEdit(AIdList);
    LoadValue();
}

void TFrameHtmlEditorBrantle::dataEvent(TDataEvent AEvent, qintptr)
{
    if (FWriting || AEvent == deUpdateState)
        return;
    try {
        LoadValue();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameHtmlEditorBrantle.dataEvent"));
    }
}

void TFrameHtmlEditorBrantle::SourceEdited()
{
    if (FWriting || !FModel->GetField(FFieldName))
        return;
    const QString text = FSource->toPlainText();
    FWriting = true;
    try {
        if (FModel->FieldValueAsString(FFieldName) != text)
            FModel->SetFieldValue(FFieldName, text);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameHtmlEditorBrantle.SourceEdited"));
    }
    FWriting = false;
    FPreview->setHtml(text);
    if (OnHtmlChanged)
        OnHtmlChanged();
}

}  // namespace standin

// --- Lazily made HTML editors ------------------------------------------------------------------

void TLazyHtmlFrames::Add(
    QWidget* ATab, QWidget* AHost, TSharedModelEditDataBase& AModel, const QString& AFieldName)
{
    FPending.insert(ATab, {AHost, &AModel, AFieldName});
    ATab->installEventFilter(this);
    connect(ATab, &QObject::destroyed, this, [this, ATab] {
        FPending.remove(ATab);
        FMade.remove(ATab);
    });
}

bool TLazyHtmlFrames::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Show) {
        auto* tab = static_cast<QWidget*>(AWatched);
        if (FPending.contains(tab)) {
            // Made once, just after the tab appears (the show itself stays quick).
            QTimer::singleShot(0, this, [this, tab] { Create(tab); });
        }
    }
    return false;
}

void TLazyHtmlFrames::Create(QWidget* ATab)
{
    const auto found = FPending.constFind(ATab);
    if (found == FPending.constEnd())
        return;
    const TPending pending = *found;
    FPending.erase(found);
    ATab->removeEventFilter(this);
    try {
        auto* frame =
            new standin::TFrameHtmlEditorBrantle(*pending.Model, pending.Field, pending.Host);
        if (pending.Host->layout())
            pending.Host->layout()->addWidget(frame);
        pending.Host->show();
        frame->show();
        // The grid and the editor share the tab's width half and half.
        if (auto* splitter = qobject_cast<QSplitter*>(pending.Host->parentWidget())) {
            splitter->setStretchFactor(0, 1);
            splitter->setStretchFactor(1, 1);
            const int half = std::max(kGridBesideHtmlWidth, splitter->width() / 2);
            splitter->setSizes({half, half});
        }
        FMade.insert(ATab, frame);
        frame->OnHtmlChanged = [frame] { frame->Source()->setFocus(); };
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TLazyHtmlFrames.Create"));
    }
}

void AddDesignAndStoresTabs(TSharedEditorBase& AEditor, TSharedModelEditDataBase& ALayout,
    const QString& ALayoutField, TSharedModelEditDataBase& AStore)
{
    TEditorTabSheet* design =
        AEditor.AddTab(QStringLiteral("Design"), QStringLiteral("si_layout_16_png"));
    design->setObjectName(QStringLiteral("tsDesign"));
    design->AddFrame(new standin::TFrameEditorEntityLayout(ALayout, ALayoutField, design));
    TEditorTabSheet* stores =
        AEditor.AddTab(QStringLiteral("Stores"), QStringLiteral("si_shop_network_16_png"));
    stores->setObjectName(QStringLiteral("tsStores"));
    stores->AddFrame(new TFrameEditorEntityStore(AStore, stores));
}

}  // namespace tb
