#pragma once
// TFrameSharedImportRelations: the Field Links page of the import wizard.
// A table of the model's fields, each linked to a source column or fed by
// an expression, beside the source's first rows (linked columns bold,
// others grey; a double click on a column links the current field to it);
// the identification fields, the skip rules (a table that opens under their
// box) and the per-record SQL texts.
// The links live in the table and are copied into the model by
// ApplyLinksToModel (after every structural change and before the check).
// Entering the page (PrepareFrame) reads the source again and, while no
// field is linked at all, links every field by name. GUI thread.

#include "ui/SharedEditorBase.h"

#include <QtCore/QStringList>

#include <functional>

class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;

namespace tb {

class TFrameCsvFilePreview;
class TImportExpressionManager;
class TImportSkipRulesEditor;
class TSharedImporterBase;
class TSharedModelImportDataBase;
class TTbCheckComboBox;

class TFrameSharedImportRelations : public TConnectionInfoFrame {
    Q_OBJECT

public:
    // The columns of the links table.
    enum { kFieldColumn = 0, kSourceColumn = 1, kExpressionColumn = 2 };

    TFrameSharedImportRelations(QWidget* AParent, TSharedImporterBase* AImporter);
    ~TFrameSharedImportRelations() override;

    void Load();
    void PrepareFrame();
    void SynchronizeModelImportData();
    // False (with a balloon naming the problem) when the links cannot be used.
    bool Check();

    // The real caption of the column a field matches by name or caption;
    // empty when none.
    virtual QString FindSourceColumn(const QString& AFieldName, const QString& ACaption) const;
    void AutoLinkAll();
    void UnlinkAll();
    // Auto-links (or unlinks) the selected rows of the table.
    void SetReletionsForSelectedRecords(bool AUnlink);
    // The current row's field to the preview column (asks before relinking).
    void OnNeedAssignColumn(int AColumn);
    void ApplyLinksToModel();
    void ApplyCustomSqlsToModel();
    void RefreshSourcePreview();

    // The row of a field in the table; -1.
    int RowOfField(const QString& AFieldName) const;
    QString SourceFieldOf(int ARow) const;
    void SetSourceField(int ARow, const QString& ARealCaption);
    QString ExpressionOf(int ARow) const;
    void SetExpression(int ARow, const QString& AExpression);

    QTableWidget* FieldsGrid() const { return FFieldsGrid; }
    TFrameCsvFilePreview* Preview() const { return FFrameCsvFilePreview; }
    TTbCheckComboBox* IdFieldsBox() const { return FPopupEditIdFields; }
    QLineEdit* SkipRulesBox() const { return FSkipRulesBox; }
    // The rules table under the box; its rules reach the model with the links.
    TImportSkipRulesEditor* SkipRulesEditor() const { return FSkipRulesEditor; }
    // Opens the rules table under the box, its lists filled anew.
    void ShowSkipRules();
    QListWidget* CustomSqls() const { return FCustomSqls; }
    QToolBar* LinksBar() const { return FLinksBar; }
    TImportExpressionManager* ExpressionManager() const { return FExpressionManager; }
    // Show Expression Editor: the current row's expression, the database
    // value's macro offered.
    void EditExpression();
    // A replacement for the editors of expressions and per-record SQL (the
    // expression editor and the placeholder editor when none). False: cancelled.
    using TTextEditor =
        std::function<bool(QWidget* AParent, const QString& ATitle, QString& AText)>;
    static void SetExpressionEditor(TTextEditor AEditor);

protected:
    virtual void AddRelationsBarButtons(QToolBar* ABar) { Q_UNUSED(ABar); }
    TSharedModelImportDataBase& Model() const;

private:
    void FillFieldsTable();
    void FillSourceFields();
    void AutoLinkIfNoLinks();
    void AutoLinkRow(int ARow);
    void UpdateSkipRulesText();
    void UpdateCustomSqlButtons();
    void AddCustomSql();
    void EditCustomSql();
    void DeleteCustomSqls();
    bool IsColumnAssigned(int AColumn) const;
    // A field expression or a skip rule's value in the expression editor.
    bool EditExpressionText(const QString& ATitle, QString& AText, bool AAllowFieldValueMacro);
    // A per-record SQL text: the placeholder editor unless another is registered.
    bool EditRecordSql(const QString& ATitle, QString& AText);

    TSharedImporterBase* FImporter;
    QTableWidget* FFieldsGrid = nullptr;
    TFrameCsvFilePreview* FFrameCsvFilePreview = nullptr;
    QSplitter* FPreviewSplitter = nullptr;
    QToolBar* FLinksBar = nullptr;
    TTbCheckComboBox* FPopupEditIdFields = nullptr;
    QLineEdit* FSkipRulesBox = nullptr;
    QFrame* FSkipRulesPopup = nullptr;
    TImportSkipRulesEditor* FSkipRulesEditor = nullptr;
    bool FSkipRulesLoaded = false;
    QListWidget* FCustomSqls = nullptr;
    QPushButton* FDeleteCustomSqlButton = nullptr;
    TImportExpressionManager* FExpressionManager = nullptr;
    QStringList FAssignedColumns;
    QStringList FSourceReal;
    QStringList FSourceDisplay;
    bool FFilling = false;
};

}  // namespace tb
