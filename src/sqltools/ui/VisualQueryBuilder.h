#pragma once
// The dialog "Visual Query Builder": the shop owner composes a SELECT by
// placing the database's tables and views on a canvas (from the object tree
// at the right, by a double click or a drop), linking their columns and
// ticking the ones wanted, while the SQL box under the canvas shows the
// statement. Text typed into the box goes back onto the canvas when the box
// loses the focus. "&Run Query" shows the rows on the "&Results" page,
// which can be saved as a spreadsheet; OK hands the SQL to the caller.
//
// Callers (the Custom SQL window, the report editor) go through
// ShowVisualQueryBuilder: the text in, the composed SQL out.
// Main thread.

#include "app/DialogBase.h"
#include "app/UiServices.h"
#include "sqltools/SelectModel.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

class QAction;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TCustomSqlResult;
class TFrameCustomSqlResult;
class TMySqlConnection;
class TTbSqlEdit;
class TVisualQueryBuilderCanvas;
struct TSqlObjectDrag;

inline const QString cvYouCannotExecuteQueriesInOfflineMode =
    QStringLiteral("You cannot execute queries in offline mode!");
// The error box of a text the builder cannot read; %1 is the reader's message.
inline const QString cvQueryCannotBeResolved = QStringLiteral(
    "Current SQL statement(s) cannot be resolved by Visual Query Builder.\r\nError: %1");

class TfmVisualQueryBuilder : public TfmDialogBase, public IUiServicesHolder {
    Q_OBJECT

public:
    explicit TfmVisualQueryBuilder(TUiServices& AUi, QWidget* AOwner = nullptr);
    ~TfmVisualQueryBuilder() override;

    TUiServices* HeldUiServices() const override { return &FUi; }

    // Reads ASourceSQL onto the canvas; false (after the error box, with the
    // caret in the SQL box just after the place of the error) when it is not
    // a SELECT the builder can show.
    bool ValidateSQL(const QString& ASourceSQL);
    // Opens the builder on ASourceSQL without running it (what
    // ShowQueryBuilder does before the modal run); the SQL the window
    // compares with when it closes.
    void OpenOn(const QString& ASourceSQL);
    // Opens the window modally on ASourceSQL; its modal result (mrOk for OK).
    int ShowQueryBuilder(const QString& ASourceSQL);
    // The object tree again from the database.
    void ReloadObjectsTree();

    // The builder's SQL: the text of the SQL box.
    QString SQL() const;
    bool IsRun() const { return fRun; }
    // True runs the SQL box's text and shows the rows; false goes back to
    // the canvas and drops the rows.
    void SetIsRun(bool AValue);
    bool EditorChanged() const { return fEditorChanged; }
    void SetEditorChanged(bool AValue) { fEditorChanged = AValue; }
    bool FoundErrorInSQL() const { return FoundErrorInSQLStatement; }

    // Takes the main connection (after every reconnect); none is offline.
    void AttachMainConnection();
    bool Online() const;

    // What the canvas and the tree do, as their events do it.
    // Adds the table or view (named as in its database; none: the
    // connection's) and then its foreign-key links to the tables there.
    void AddObject(const QString& ADatabase, const QString& AName);
    // The tree node's object, as a double click on it adds it; false for a
    // node without an object or a procedure.
    bool AddTreeObject(QTreeWidgetItem* ANode);
    void ExportToExcel();

    // The parts, for the tour and the tests.
    TVisualQueryBuilderCanvas* Canvas() const { return FCanvas; }
    QTreeWidget* ObjectTree() const { return treeObjects; }
    QTreeWidget* StructureTree() const { return FStructureTree; }
    TTbSqlEdit* EditSQL() const { return FEditSQL; }
    QTabWidget* Pages() const { return pcBuilder; }
    TFrameCustomSqlResult* ResultFrame() const { return FResultFrame; }
    TCustomSqlResult* Dataset() const { return fDataset.get(); }
    QToolBar* ToolBar() const { return FToolBar; }
    QAction* acShowTree() const { return FacShowTree; }
    QAction* acRun() const { return FacRun; }
    QAction* ShowQueryBuiderAC() const { return FShowQueryBuiderAC; }
    QAction* acExportXLS() const { return FacExportXLS; }
    // The tree node of that object, null when the tree has none.
    QTreeWidgetItem* ObjectNode(const QString& AName) const;
    const TSelectStatement& Statement() const { return FStatement; }

protected:
    bool CanClose(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ConnectMetadata();
    // Hands the text to the builder: the canvas shows it, or the error box
    // tells why it cannot; false then.
    bool LoadSQL(const QString& AText);
    // The model changed on the canvas: new SQL in the box, the canvas again.
    void ModelChanged();
    void SetEditorText(const QString& AText);
    void RefreshCanvas();
    void RefreshStructureTree();
    void AddForeignKeyLinks(const QString& AReference);
    QStringList ColumnsOf(const QString& ADatabase, const QString& AName);
    void ShowPage(int APage);
    void DropObject(const TSqlObjectDrag& AObject, const QPointF& AAt);

    // The fields of the builder.
    TUiServices& FUi;
    bool fSQLChanged = false;
    bool fEditorChanged = false;
    bool fRun = false;
    std::unique_ptr<TCustomSqlResult> fDataset;
    QString SavedSourceSQL;
    bool FoundErrorInSQLStatement = false;

    TMySqlConnection* FConnection = nullptr;
    bool FSettingText = false;
    bool FMetadataConnected = false;
    QString FDatabase;  // the connection's database, as the tree names it
    TSelectStatement FStatement;
    QList<TSelectLink> FShownLinks;  // the canvas's links, in its order
    QHash<QString, QStringList> FColumns;  // by "database.name", lower case

    QToolBar* FToolBar = nullptr;
    QTabWidget* pcBuilder = nullptr;
    TVisualQueryBuilderCanvas* FCanvas = nullptr;
    QTreeWidget* treeObjects = nullptr;
    QTreeWidget* FStructureTree = nullptr;
    TTbSqlEdit* FEditSQL = nullptr;
    TFrameCustomSqlResult* FResultFrame = nullptr;
    QAction* FacShowTree = nullptr;
    QAction* FacRun = nullptr;
    QAction* FShowQueryBuiderAC = nullptr;
    QAction* FacExportXLS = nullptr;
};

// The builder over AParent on ASourceSQL (the table-prefix macro expanded
// by the caller): the composed SQL, with the main connection's database
// qualifiers taken out, when the user confirmed with OK; none when the
// builder refused the text (its error box told why) or the user cancelled.
std::optional<QString> ShowVisualQueryBuilder(QWidget* AParent, const QString& ASourceSQL);

// The builder's screenshot-tour steps.
void RegisterVisualQueryBuilder(TUiServices& AUi);

}  // namespace tb
