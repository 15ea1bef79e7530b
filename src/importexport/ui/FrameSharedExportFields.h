#pragma once
// TFrameSharedExportFields: the "Fields to export" page of the export
// wizard over one export model. The fields that are not exported are on the
// left, the exported ones on the right in output order; every change goes
// straight into the model: captions and expressions into Fields(), the
// order into FieldsForExport(). Fields move with the buttons, the popup
// menus, a double click and drag and drop; the right rows can be moved,
// sorted by a header click and retitled (the caption is the column header
// of the file). Expression fields (a simple expression over the row's
// fields, or an SQL query per record) are created, edited and deleted here.
// The "Field names in the first row" toggle sets the model's flag.
//
// TExportExpressionManager opens the expression editors for export fields.
// GUI thread.

#include "importexport/SharedExportTypes.h"
#include "ui/SharedEditorBase.h"

#include <QtWidgets/QTreeWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace tb {

class TSharedModelExportDataBase;

class TExportExpressionManager : public QObject {
    Q_OBJECT

public:
    // The model's fields and macro names.
    TExportExpressionManager(QObject* AOwner, TSharedModelExportDataBase* AModel);
    // The simple editor with a macro per field ("Field: "<caption>"");
    // true and the edited text on OK. Failures are logged and give false.
    bool ShowSimpleExpressionEditor(QString& AExpression);
    // The editor of an SQL query per record.
    bool ShowExtendedExpressionEditor(QString& AExpression);

private:
    TSharedModelExportDataBase* FModel;
};

class TFrameSharedExportFields;

// A list of the frame: it hands drops and key presses to the frame.
class TSharedExportFieldsTree : public QTreeWidget {
    Q_OBJECT

public:
    TSharedExportFieldsTree(TFrameSharedExportFields* AFrame, bool ARight, QWidget* AParent);

protected:
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    bool Accepts(QObject* ASource) const;

    TFrameSharedExportFields* FFrame;
    bool FRight;
};

class TFrameSharedExportFields : public TConnectionInfoFrame {
    Q_OBJECT

public:
    // The columns of both lists (the left list has no expression column).
    enum TColumn { colKey = 0, colKind = 1, colCaption = 2, colExpression = 3 };
    // Edits an expression of the kind in place; true on OK.
    using TExpressionEditor =
        std::function<bool(sharedexport::TExportFieldType AType, QString& AExpression)>;

    TFrameSharedExportFields(QWidget* AParent, TSharedModelExportDataBase* AModel);

    // Fills both lists from the model. The toggle shows the model's flag;
    // when no configuration was found it is pressed and the flag set.
    void LoadFromExporter(bool AConfigurationFound = true);
    // "Nothing to export" at the right list and false when it is empty.
    bool Check();

    // The actions of the buttons, menus, mouse and keys.
    void AddSelected(int APosition = -1);
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void DeleteExpressionFields(bool ARightList);
    void AddExpressionField(sharedexport::TExportFieldType AType);
    // The expression column's button on the focused right row.
    void EditExpression();
    // The selected right rows dropped onto the right row at ATargetIndex
    // (-1: below the last row).
    void MoveRightRows(int ATargetIndex);
    void ApplyFilter(const QString& AText);
    void SetNamesInFirstRow(bool AValue);
    // A header click of the right list: ascending, descending, unsorted.
    void SortRightByColumn(int AColumn);
    void ListDoubleClicked(QTreeWidget* AList, QTreeWidgetItem* AItem);

    QString BuildHint(const QString& AFieldName) const;
    // Replaces the expression editors (tests, a host's own).
    void SetExpressionEditor(TExpressionEditor AEditor) { FExpressionEditor = std::move(AEditor); }

    QTreeWidget* LeftList() const { return FLeftList; }
    QTreeWidget* RightList() const { return FRightList; }
    QLineEdit* FilterEdit() const { return FFilterEdit; }
    QAction* NamesInFirstRowButton() const { return FNamesInFRow; }
    QAction* AddSimpleExpressionButton() const { return FAddSimple; }
    QAction* AddExtendedExpressionButton() const { return FAddExtended; }
    QAction* DeleteFromRightItem() const { return FDeleteExpRight; }
    QAction* DeleteFromLeftItem() const { return FDeleteExpLeft; }
    QToolButton* AddAllButton() const { return FAddAllButton; }
    QToolButton* AddSelectedButton() const { return FAddSelectedButton; }
    QToolButton* RemoveSelectedButton() const { return FRemoveSelectedButton; }
    QToolButton* RemoveAllButton() const { return FRemoveAllButton; }

private:
    void Build();
    void AddSelectedAppend();
    QTreeWidgetItem* AddRow(
        QTreeWidget* AList, const sharedexport::TExportFieldInfo& AInfo, int AIndex = -1);
    void SynchronizeOrder();
    void UpdateButtons();
    void EnsureSelections();
    void UpdateDeleteItem(bool ARightList);
    void CaptionEdited(QTreeWidgetItem* AItem, int AColumn);
    static QString KindText(sharedexport::TExportFieldType AType);
    bool RunEditor(sharedexport::TExportFieldType AType, QString& AExpression);

    TSharedModelExportDataBase* FModel;
    TExportExpressionManager* FExpressionManager = nullptr;
    TExpressionEditor FExpressionEditor;
    QToolBar* FBar = nullptr;
    QAction* FAddSimple = nullptr;
    QAction* FAddExtended = nullptr;
    QAction* FNamesInFRow = nullptr;
    QAction* FDeleteExpRight = nullptr;
    QAction* FDeleteExpLeft = nullptr;
    QLineEdit* FFilterEdit = nullptr;
    TSharedExportFieldsTree* FLeftList = nullptr;
    TSharedExportFieldsTree* FRightList = nullptr;
    QToolButton* FAddAllButton = nullptr;
    QToolButton* FAddSelectedButton = nullptr;
    QToolButton* FRemoveSelectedButton = nullptr;
    QToolButton* FRemoveAllButton = nullptr;
    QMenu* FLeftMenu = nullptr;
    QMenu* FRightMenu = nullptr;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    bool FFilling = false;
};

}  // namespace tb
