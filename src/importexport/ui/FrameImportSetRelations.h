#pragma once
// The page "Link .csv Columns to Database Fields" of the older product
// import: the fields an import can fill, each linked to a column of the CSV
// file or given a value expression, the identification fields by which
// existing products are recognised, and the file's first rows beside them
// (a click on a column links it to the current field). The wizard asks it
// whether the identification fields and the expressions are in order before
// it goes on. Nothing leaves the frame's operations: failures are logged.
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/PreImportModel.h"
#include "importexport/ui/ImpExpWizard.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>

class QAction;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;

namespace tb {

class ICsvPreviewFrame;
class TKqHintPanel;
class TTbCheckComboBox;

class TFrameImportSetRelations : public TCustomBaseFrame, public IImpExpRelationsFrame {
    Q_OBJECT

public:
    // Field name and whether it may identify an existing record.
    using TFieldsList = QList<QPair<QString, bool>>;

    explicit TFrameImportSetRelations(QWidget* AParent = nullptr);
    ~TFrameImportSetRelations() override;
    // Placed in AParent and owned by its window, with the fields in order.
    static TFrameImportSetRelations* CreateFrame(QWidget* AParent, const TFieldsList& AFieldsList);

    // Rebuilds the field list and the identification choices (no links).
    void FillFieldsList(const TFieldsList& AFieldsList) override;
    // Fills the preview and the drop-down of the "CSV Column" column.
    void FillCSVPreviewData(const QString& AImportFileName, TFileCharset AImportFileCharset,
        bool AFirstRowIsNames, const TDelimeterSetting& ADelimeterSetting) override;
    // The given links when there are any; otherwise links by header name
    // and, when that linked something, says so in a desktop notice. True
    // when the automatic linking linked a field.
    bool ShowRelationsOrAutoLink(const TImportRelations& ARelations) override;

    // IImpExpRelationsFrame
    void SetMainTableFields(const QStringList& AFields) override { FMainTableFields = AFields; }
    // Links beyond the preview's columns are dropped (and unlinked).
    TImportRelations Relations() const override;
    void SetRelations(const TImportRelations& ARelations) override;
    QStringList IdentificationFields() const override;
    QString IdentificationText() const override;
    void SetIdentificationFields(const QStringList& AFields) override;

    // The checked identification fields' names joined by ",".
    QString GetIDFieldList() const { return IdentificationFields().join(QLatin1Char(',')); }
    // The field of check item AIndex; empty when there is none.
    QString GetIDField(int AIndex) const { return FIDFieldsAssignment.value(AIndex); }
    // False when none is checked or a checked one is not linked; with
    // AShowMassage a balloon says which.
    bool IDFieldsAreAssigned(bool AShowMassage) override;
    // False when an identification field outside the main table uses the
    // field-value macro; with AShowMassage that row becomes current and a
    // balloon says so.
    bool ExpressionsAreValid(bool AShowMassage) override;
    bool ExpressionsAreCorrect() const override { return FExpressionsAreCorrect; }
    // False (nothing changed) when the confirmation is refused.
    bool ClearAllRelations(bool AShowConfirmation);
    void AutoSetRelations();
    void AutoSetSelectedRelations();
    void ClearSelectedRelations();
    // Links the current field to column AColumn, asking before a relink.
    void OnNeedAssignColumn(int AColumn);
    void ShowExpressionEditor();
    bool LastAutoLinkSuccess() const { return FLastAutoLinkSuccess; }

    // The linked fields: name -> column (-1 when linked by expression only).
    const QMap<QString, int>& AssignedColumns() const { return FAssignedColumns; }
    int FieldCount() const;
    QString FieldName(int ARow) const;
    int FieldColumn(int ARow) const;
    QString FieldExpression(int ARow) const;
    // Sets a row as an edit in the grid does.
    void SetFieldColumn(int ARow, int AColumn);
    void SetFieldExpression(int ARow, const QString& AExpression);
    int CurrentRow() const;
    void SetCurrentRow(int ARow);

    QTableWidget* FieldsGrid() const { return FGrid; }
    ICsvPreviewFrame* Preview() const { return FPreview; }
    TTbCheckComboBox* IdentificationCombo() const { return FIdentification; }
    QSplitter* PreviewSplitter() const { return FSplitter; }
    QAction* acAutoSetRelations = nullptr;
    QAction* acClearRelations = nullptr;
    QAction* acExpressionEditor = nullptr;
    QAction* acAutoSetSelectedRelations = nullptr;
    QAction* acClearSelectedRelations = nullptr;
    QAction* acShowCSVPreview = nullptr;

private:
    void BuildActions(QToolBar* AToolBar);
    void UpdateAssigned(int ARow);
    void AutoLinkRow(int ARow);
    void UnlinkRow(int ARow);
    void StoreRow(int ARow, int AColumn, const QString& AExpression);
    bool IsColumnAssigned(int AColumn) const;
    QString ColumnCaption(int AColumn) const;
    void RepaintPreview();
    void FollowCurrentRow();
    QList<int> SelectedRows() const;
    QTableWidgetItem* Cell(int ARow, int AColumn) const;
    void OnItemChanged(QTableWidgetItem* AItem);
    // The "Editor" button of a row being edited.
    void EditorButtonClicked(int ARow, const QString& AEditedText);

    QTableWidget* FGrid = nullptr;
    ICsvPreviewFrame* FPreview = nullptr;
    QSplitter* FSplitter = nullptr;
    TTbCheckComboBox* FIdentification = nullptr;
    TKqHintPanel* FHint = nullptr;
    QMap<QString, int> FAssignedColumns;
    QHash<int, QString> FIDFieldsAssignment;
    QStringList FMainTableFields;
    bool FExpressionsAreCorrect = true;
    bool FLastAutoLinkSuccess = false;
    int FUpdating = 0;
};

// Makes this frame the wizard's relations frame (call once at start).
void RegisterFrameImportSetRelations();

}  // namespace tb
