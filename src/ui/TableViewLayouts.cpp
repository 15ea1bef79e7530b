/*
 * Keeps the column layouts of a form's grid views in an ini file and marks editable columns with a
 * header glyph, alongside helpers that work on a form's other controls. RegisterGridLayouts
 * connects the layout part to the grid classes: it installs callbacks for the ini file name, the
 * error log, the glyph, and the restore and store procedures. Restore and store both walk the grid
 * views found under a form, and an integer tag on a view or column switches single steps off bit
 * by bit. The glyph picture is shared through EditBitmapStream, which registration fills from the
 * resource if it is still empty. The remaining helpers walk a container's children recursively or
 * rebuild a combo box's history.
 */
#include "ui/TableViewLayouts.h"

#include "app/CoreCommonUtils.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "platform/grid/GridView.h"
#include "platform/grid/MultiColumnDisplayControl.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <exception>

namespace tb {

namespace {

constexpr int kTableViewLayoutsHistoryCount = 30;
constexpr int kTableViewLayoutsCaptionPadding = 23;
const char* const kTableViewLayoutsEditTriggers = "tbDesignedEditTriggers";

int tableViewTag(const QObject* view)
{
    // A view without the property yields 0, so no step is skipped for it.
    return view->property("tbTag").toInt();
}

// The grid views of the form, last to first, as the form holds them.
QList<TTbGridDBTableView*> tableViewsOf(QObject* form)
{
    QList<TTbGridDBTableView*> views = form->findChildren<TTbGridDBTableView*>();
    std::reverse(views.begin(), views.end());
    return views;
}

QIcon editGlyphOf(const QByteArray* picture)
{
    // Only a null pointer falls back to the resource; a given but empty array yields a null icon.
    // The loaded bytes need this local because the reference below may point at them.
    const QByteArray own = picture ? QByteArray() : LoadEditBitmapResource();
    const QByteArray& bytes = picture ? *picture : own;
    QPixmap pixmap;
    if (bytes.isEmpty() || !pixmap.loadFromData(bytes))
        return {};
    return QIcon(pixmap);
}

void setEditTriggersReadOnly(QAbstractItemView* view, bool readOnly)
{
    // The view's own triggers are remembered on the first call only. With triggers 10 (double
    // click 2 plus edit key 8), two read-only calls in a row still leave 10 stored, and switching
    // back restores 10; storing on each call would save the 0 set by the first.
    if (!view->property(kTableViewLayoutsEditTriggers).isValid())
        view->setProperty(kTableViewLayoutsEditTriggers, int(view->editTriggers()));
    view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::EditTriggers(
                                       view->property(kTableViewLayoutsEditTriggers).toInt()));
}

}  // namespace

// Gives an empty array when the resource cannot be opened, which editGlyphOf turns into a null
// icon, so no column gets a pencil.
QByteArray LoadEditBitmapResource()
{
    QFile file(QStringLiteral(":/rcdata/EditBMPImage"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetEditColumnHeaderGlyphs(TTbGridDBTableView& AView, const QByteArray* APicture)
{
    const QIcon glyph = editGlyphOf(APicture);
    TTbGridModel& model = AView.gridModel();
    for (int i = 0; i < model.columnCount(); ++i) {
        TTbGridColumn* column = model.column(i);
        // Bit 2 leaves the column's header entirely as it is; an existing glyph is not cleared
        // either.
        if (column->tag() & 2)
            continue;
        // All three conditions must hold. Otherwise the glyph is removed, so calling this again
        // after a column or view has become read-only brings the headers up to date.
        const bool pencil = !column->readOnly() && AView.Editable() && !glyph.isNull();
        column->setEditGlyph(pencil);
        column->setHeaderGlyph(pencil ? glyph : QIcon());
        model.columnChanged(i);
    }
}

void RestoreTableViewPropertiesFromIni(
    QObject* AForm, const QString& AIniFileName, const QByteArray* APicture)
{
    if (!AForm)
        return;
    for (TTbGridDBTableView* view : tableViewsOf(AForm)) {
        const int tag = tableViewTag(view);
        // The bits work independently: tag 1 skips naming and layout but still gets glyphs, tag 16
        // does the reverse, and tag 17 skips both.
        if (!(tag & 1)) {
            try {
                // Columns are named before the layout is read. The callback reports a name as
                // taken if the form or any object below it bears it; the form is compared
                // separately because findChild searches descendants only. A failure here is logged
                // and the restore still runs.
                view->NameUnnamedColumns([AForm](const QString& name) {
                    return AForm->objectName() == name || AForm->findChild<QObject*>(name);
                });
            } catch (const std::exception& e) {
                if (const auto services = CommonUtilsMethods())
                    services->ExceptionLog(
                        e, QStringLiteral("RestoreTableViewPropertiesFromIni()"));
            }
            view->RestoreFromIni(AIniFileName);
        }
        if (!(tag & 16))
            SetEditColumnHeaderGlyphs(*view, APicture);
    }
}

void StoreTableViewPropertiesToIni(QObject* AForm, const QString& AIniFileName)
{
    if (!AForm)
        return;
    for (TTbGridDBTableView* view : tableViewsOf(AForm)) {
        // Caught per view, so one layout that cannot be written does not stop the others from
        // being stored.
        try {
            view->StoreLayoutToIni(AIniFileName);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("StoreTableViewPropertiesToIni"));
        }
    }
}

int GetColumnIndexByFieldName(const QString& AFieldName, const TTbGridDBTableView& AView)
{
    // Surrounding blanks are dropped, so " Price " finds the same column as "Price".
    return AView.GetColumnIndexByDbFieldName(AFieldName.trimmed());
}

int GetTreeListColumnIndexByFieldName(const QString& AFieldName, const TTbTreeList& ATreeList)
{
    return ATreeList.TreeModel().columnOfField(AFieldName);
}

void SetControlsReadOnly(QObject* AContainer, bool AReadOnly)
{
    if (!AContainer)
        return;
    for (QObject* child : AContainer->children()) {
        if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            edit->setReadOnly(AReadOnly);
            // The buttons of a button edit.
            for (QAction* action : edit->actions())
                action->setEnabled(!AReadOnly);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(child)) {
            memo->setReadOnly(AReadOnly);
        } else if (auto* rich = qobject_cast<QTextEdit*>(child)) {
            rich->setReadOnly(AReadOnly);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(child)) {
            spin->setReadOnly(AReadOnly);
        } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
            // A combo box has no read-only state of its own: its list is shut.
            combo->setEnabled(!AReadOnly);
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            check->setEnabled(!AReadOnly);
        } else if (auto* view = qobject_cast<TTbGridDBTableView*>(child)) {
            view->SetEditable(!AReadOnly);
        } else if (auto* vertical = qobject_cast<TTbVerticalGrid*>(child)) {
            setEditTriggersReadOnly(vertical->Grid(), AReadOnly);
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            button->setEnabled(!AReadOnly);
        } else {
            // Only children of no type handled above are descended into. The line edit inside a
            // spin box or combo box is therefore left to its owner.
            SetControlsReadOnly(child, AReadOnly);
        }
    }
}

void AddComboTextToHistory(QComboBox* ACombo)
{
    if (!ACombo)
        return;
    // Taken before the list is cleared, since clearing an editable combo also empties its edit
    // text.
    const QString text = ACombo->currentText();
    TStringList history;
    // Only the item texts are carried over; icons and user data do not survive the rebuild, so
    // this suits plain text lists.
    for (int i = 0; i < ACombo->count(); ++i)
        history.Add(ACombo->itemText(i));
    AddToHistoryList(history, text, kTableViewLayoutsHistoryCount);
    // Holds until the function returns, so listeners on the combo see neither the emptied list nor
    // the text being put back.
    const QSignalBlocker block(ACombo);
    ACombo->clear();
    for (int i = 0; i < history.Count(); ++i)
        ACombo->addItem(history[i]);
    if (ACombo->isEditable())
        ACombo->setEditText(text);
    else
        ACombo->setCurrentIndex(ACombo->findText(text.trimmed()));
}

void FitButtonWidthsToCaptions(QWidget* AContainer)
{
    if (!AContainer)
        return;
    for (QObject* object : AContainer->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        // Stays 0 for other widgets and for buttons with an empty or "..." caption, which then
        // keep their width.
        int needed = 0;
        if (auto* button = qobject_cast<QPushButton*>(child)) {
            const QString caption = button->text().trimmed();
            if (!caption.isEmpty() && caption != QLatin1String("...")) {
                // A caption 80 pixels wide needs 80 + 23 = 103, or 119 with a 16 pixel icon; a
                // button 75 wide grows to that, while one 150 wide is left alone.
                needed = button->fontMetrics().horizontalAdvance(button->text())
                    + kTableViewLayoutsCaptionPadding;
                if (!button->icon().isNull() && button->iconSize().width() > 0)
                    needed += button->iconSize().width();
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            needed = check->fontMetrics().horizontalAdvance(check->text())
                + kTableViewLayoutsCaptionPadding;
        }
        if (needed > child->width()) {
            // The minimum is raised as well as the size, so that a layout does not squeeze the
            // widget back below its caption.
            child->setMinimumWidth(std::max(child->minimumWidth(), needed));
            child->resize(needed, child->height());
        }
        FitButtonWidthsToCaptions(child);
    }
}

void RegisterGridLayouts()
{
    // Evaluated whenever the grids ask, not at registration, so it uses the services present at
    // that moment. Without services or a data folder it gives an empty name.
    const auto iniFile = [] {
        const auto services = CommonUtilsMethods();
        if (!services)
            return QString();
        const QString folder = services->GetUserAppDataDir();
        return folder.isEmpty() ? QString() : QDir(folder).filePath(services->GetIniFileName());
    };
    TTbGridDBTableView::SetLayoutIniFileProvider(iniFile);
    SetGridErrorLog([](const QString& AContext, const QString& AText) { LogStr(AText, AContext); });
    if (EditBitmapStream().isEmpty())
        EditBitmapStream() = LoadEditBitmapResource();
    // Reads the shared bytes on each call, so a picture replaced later is used from the next call
    // on.
    TTbGridDBTableView::SetEditGlyphPictureProvider(
        [] { return editGlyphOf(&EditBitmapStream()); });
    SetTableViewPropertiesProcs(
        [](QObject* AForm, const QString& AIniFileName) {
            RestoreTableViewPropertiesFromIni(AForm, AIniFileName, &EditBitmapStream());
        },
        [](QObject* AForm, const QString& AIniFileName) {
            StoreTableViewPropertiesToIni(AForm, AIniFileName);
        });
}

}  // namespace tb
