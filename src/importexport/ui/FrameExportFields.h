#pragma once
// The field chooser of the older export: the fields still available on the
// left, the chosen ones in output order on the right with the column title
// each is written under. Fields move between the lists with the buttons,
// Ctrl+Enter and Shift+Ctrl+Enter, a double click or drag and drop; the
// chosen ones can be reordered and retitled. The choice becomes one
// settings text (a saved configuration keeps it) and is read back from it.
// The frame does not know the fields: its client refills the left list
// through the fill event. Failures are logged, never raised. GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/SaveStringProperties.h"
#include "importexport/ui/ImpExpWizard.h"
#include "ui/FormStorage.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TFrameExportFields : public TCustomBaseFrame,
                           public IImpExpExportFieldsFrame,
                           public IFormStorageClient {
    Q_OBJECT

public:
    // One chosen field as the settings text keeps it.
    struct TExportFieldNode {
        QString Code;
        QString Label;
        QString Target;
        bool operator==(const TExportFieldNode&) const = default;
    };

    explicit TFrameExportFields(QWidget* AParent = nullptr, bool ASortColumn = false);
    // Placed in AParent and owned by its window.
    static TFrameExportFields* CreateFrame(QWidget* AParent, bool ASortColumn);

    // Stores the fill event and runs it at once; it must (re)fill the left
    // list with AddSourceField.
    void SetOnFillTLFields(std::function<void(TFrameExportFields* ASender)> AHandler);
    void CallFillTLFields();
    // Clears the left list (the fill event starts with it).
    void ClearSourceFields();
    void AddSourceField(const QString& ACode, const QString& ALabel);

    bool ShowAdditonalCheckBox() const { return FShowAdditonalCheckBox; }
    void SetShowAdditonalCheckBox(bool AValue);
    bool SortFieldsList() const { return FSortFieldsList; }
    void SetSortFieldsList(bool AValue);

    int ExportFieldsCount() const;
    QString ExportFields(int AIndex) const;
    QString ExportFieldsLabel(int AIndex) const;
    // The target when not blank, else the label.
    QString ExportFieldsLabelNotEmpty(int AIndex) const;
    bool ExportHeader() const;
    void SetExportHeader(bool AValue);
    bool AddStoreViewCode() const;
    // Whether a chosen field has the code (letter case and blanks ignored).
    bool FieldExpotring(const QString& AFieldName) const;
    // "Nothing to export" and true when nothing is chosen.
    bool IsEmptyList();

    QString GetExportFieldsAsString() const;
    void SetExportFieldsAsString(const QString& AValue);
    // Drops chosen fields no longer offered and offered fields already chosen.
    void SinchronizeFields();
    // The settings text of a list of chosen fields, and back (an undecodable
    // text gives none).
    static QString FieldsToSettingsText(const QList<TExportFieldNode>& ANodes);
    static QList<TExportFieldNode> SettingsTextToFields(const QString& AText);
    QList<TExportFieldNode> ExportNodes() const;
    QList<TExportFieldNode> SourceNodes() const;

    static QString ExportedFieldsListStr() { return QStringLiteral("ExportedFieldsListStr"); }
    QString ExportFieldsAsStringPropertyName() const
    {
        return objectName() + QStringLiteral("_ExportFieldsAsString");
    }
    void AddFrameSettingsToStringList(QStringList& AStringList) const;
    void RestoreFrameSettingsFromStringList(const QStringList& AStringList);
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
    void AddToConfigList(
        QHash<QWidget*, QVariant>& AComponentList, QList<TSaveStringProperties>& AStringProperties);

    // IImpExpExportFieldsFrame
    QStringList Fields() const override;
    QStringList FieldLabels() const override;
    QString FieldsAsString() const override { return GetExportFieldsAsString(); }
    void SelectFields(const QStringList& AFields) override;
    void SetFieldsAsString(const QString& AText) override { SetExportFieldsAsString(AText); }
    bool HeaderRow() const override { return ExportHeader(); }
    void SetHeaderRow(bool AValue) override { SetExportHeader(AValue); }

    // The actions as the buttons and shortcuts run them.
    void AddSelected();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void MoveUp();
    void MoveDown();
    // The suffix option clicked; the title a target edit starts with (the
    // suffix taken off) and the one it stores (the suffix put back).
    void AddAttributeCodeClicked();
    QString EditableTarget(int AIndex) const;
    void SetEditedTarget(int AIndex, const QString& AText);
    // The filter edit: focus in and out as the user gives them.
    void FilterEntered();
    void FilterLeft();
    // A drop of the other list's selection, or a move inside the export list.
    void DropOnExportList(QTreeWidgetItem* ATarget, bool AFromSource);
    void DropOnSourceList();

    QTreeWidget* tlFields() const { return FSource; }
    QTreeWidget* tlExportFields() const { return FExport; }
    QCheckBox* cbExportHeader() const { return FExportHeader; }
    QCheckBox* cbAddAttributeCode() const { return FAddAttributeCode; }
    QCheckBox* cbAddStoreViewCode() const { return FAddStoreViewCode; }
    QLineEdit* beSourceFieldsFilter() const { return FFilter; }
    QAction* acAddAll = nullptr;
    QAction* acAddOne = nullptr;
    QAction* acRemOne = nullptr;
    QAction* acRemAll = nullptr;
    QAction* acMoveUp = nullptr;
    QAction* acMoveDown = nullptr;
    QAction* acAddRemOneShortCut = nullptr;
    QAction* acRemAllOneShortCut = nullptr;
    QAction* acMoveUp_ = nullptr;
    QAction* acMoveDown_ = nullptr;

    // Where a drag started: the focused node of its list.
    int DragIndex = -1;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void BuildActions();
    void UpdateActions();
    void UpdateFooters();
    void UpdateSourceFieldsVisibility();
    void SetSourceFieldsFilterStyle();
    QString TargetFor(const QString& ACode, const QString& ALabel) const;
    QTreeWidgetItem* AppendExport(const TExportFieldNode& ANode);
    QTreeWidgetItem* AppendSource(const QString& ACode, const QString& ALabel);
    void ApplySort();
    bool FilterIsPlaceholder() const;

    QTreeWidget* FSource = nullptr;
    QTreeWidget* FExport = nullptr;
    QLabel* FSourceFooter = nullptr;
    QLabel* FExportFooter = nullptr;
    QCheckBox* FExportHeader = nullptr;
    QCheckBox* FAddAttributeCode = nullptr;
    QCheckBox* FAddStoreViewCode = nullptr;
    QLineEdit* FFilter = nullptr;
    std::function<void(TFrameExportFields*)> fFillTLFields;
    bool FShowAdditonalCheckBox = true;
    bool FSortFieldsList = false;
};

}  // namespace tb
