#pragma once
// The band designer of the report editor's "Report Designer" page. It lays
// out the template of the report's engine page by page: bands stacked as
// they stand in the template, each with its title strip, and their objects
// (texts, data fields, pictures, lines, rectangles, gradients, barcodes)
// placed, moved and resized with the mouse or the keyboard. A data tree
// lists the fields of the report's datasets ("<query>_DS"); a field dragged
// onto a band becomes a text bound to it. The inspector edits the selected
// objects' font, alignment, frame, colours, display format and expression,
// or the selected band. Every change is one step of the undo stack and
// marks the report modified; the template itself is saved with the report
// ("report.fr3"). F9 previews the report as it stands.
//
// The report's queries are open while the designer lives (the editor opens
// them first), so that the data tree knows their fields. GUI thread.

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include "sqltools/ReportTemplate.h"

#include <functional>
#include <optional>

class QAction;
class QGraphicsScene;
class QMenu;
class QMenuBar;
class QMimeData;
class QTabBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace tb {

class TCustomReport;
class TReportDesignBandItem;
class TReportDesignInspector;
class TReportDesignObjectItem;
class TReportDesignView;
class TUiServices;

// The mime type of a data tree item dragged onto a band: "<data set>\n<field>",
// or "\n<variable>" for a system value such as Page.
inline const QString kReportFieldMimeType = QStringLiteral("application/x-tillbay-report-field");

class TfmReportDesigner : public QWidget {
    Q_OBJECT

public:
    TfmReportDesigner(TCustomReport& AReport, TUiServices& AUi, QWidget* AParent = nullptr);
    ~TfmReportDesigner() override;

    // What File > Save runs (the editor's Save Report); without one the
    // report saves itself.
    void SetOnSave(std::function<void()> AOnSave) { FOnSave = std::move(AOnSave); }

    TCustomReport& Report() const { return FReport; }
    TReportTemplate& Template() const;
    int CurrentPage() const { return FPage; }
    void SetCurrentPage(int AIndex);
    TReportPage* Page() const;

    QMenuBar* MenuBar() const { return FMenuBar; }
    TReportDesignView* View() const { return FView; }
    QTreeWidget* DataTree() const { return FDataTree; }
    TReportDesignInspector* Inspector() const { return FInspector; }
    QUndoStack* UndoStack() const { return FUndo; }
    QTabBar* PageTabs() const { return FPageTabs; }
    // A designer action by its object name ("acUndo", "acPreview", ...).
    QAction* Action(const QString& AName) const;

    // --- Editing; each call is one undo step ---
    // Runs AChange on the template as one step named AText; the scene and
    // the inspector show the result. False when AChange left the template
    // as it was (no step is recorded).
    // The selection afterwards: ASelection (object names), else the same;
    // consecutive steps of one non-empty AMergeKey become one.
    bool ApplyChange(const QString& AText, const std::function<void(TReportTemplate&)>& AChange,
        const std::optional<QStringList>& ASelection = std::nullopt, const QString& AMergeKey = {});
    // A text bound to the field (or showing the variable when ADataSet is
    // empty) at APos (mm in the band) of the band; its name, empty when
    // there is no such band.
    QString AddDataField(
        const QString& ABand, const QString& ADataSet, const QString& AField, QPointF APos);
    // A new object of the kind in the selected band (else the band of the
    // selected object, else the first band); its name.
    QString InsertObject(TReportObjectKind AKind);
    // A band of the kind on the current page, placed among the others by
    // kind (a data band after the selected one); its name.
    QString AddBand(TReportBandKind AKind);
    void DeleteSelection();
    // The selected objects moved (or resized) by the millimetres given.
    void MoveSelection(double ADx, double ADy);
    void ResizeSelection(double ADw, double ADh);
    void SetBandHeight(const QString& ABand, double AHeight);
    // Applies AChange to every selected object as one step.
    void ChangeSelectedObjects(
        const QString& AText, const std::function<void(TReportObject&)>& AChange);
    void ChangeSelectedBand(const QString& AText, const std::function<void(TReportBand&)>& AChange);
    void CopySelection();
    void CutSelection();
    void Paste();
    void BringToFront();
    void SendToBack();
    void NewReport();
    void NewPage();
    void DeletePage();

    // --- Selection ---
    QStringList SelectedObjects() const;
    QString SelectedBand() const;  // the band selected itself, not through an object
    void SelectObjects(const QStringList& ANames);
    void SelectBand(const QString& AName);
    void SelectAll();

    // --- Places ---
    // The band holding the object (of the current page); null when none.
    TReportBand* BandOfObject(const QString& AObject) const;
    // The band of the current page at the scene point, and where in it (mm).
    TReportBand* BandAt(QPointF AScenePoint, QPointF* AInBand = nullptr) const;
    QPointF SceneOf(const QString& ABand, QPointF AInBand) const;
    // The drag data of a data tree item; null for an item that names no field.
    QMimeData* MimeOfDataTreeItem(const QTreeWidgetItem* AItem) const;

    // Commands of the menus.
    void Save();
    void Preview();
    void EditPageSettings();
    void EditReportOptions();
    void OpenTemplate();
    // A picture file chosen by the user embedded in the selected pictures.
    void LoadPicture();
    // Find asks for a text and selects the first object whose text, field
    // or name holds it (letter case ignored); Find Next the one after the
    // selected, over every page. Replace asks for the text and its
    // replacement and changes every text and barcode of the report, one
    // undo step. False when nothing was found.
    bool Find();
    bool FindNext();
    bool Replace();
    const QString& FindText() const { return FFindText; }

    // The scene and the inspector drawn from the template again, keeping
    // the selection by name.
    void Rebuild();
    // The selection moved or resized on the scene: its geometry becomes the
    // template's (queued from the items' own mouse handlers).
    void CommitSceneGeometry();
    void CommitBandHeight(const QString& ABand, double AHeightPx);
    // The inspector after a selection change on the scene.
    void SceneSelectionChanged();

private:
    void BuildMenus();
    void BuildDataTree();
    void UpdateActions();
    void ApplyTemplate(const TReportTemplate& ATemplate, int APage, const QStringList& ASelection);
    QString UniqueObjectName(const QString& APrefix) const;
    // A text the user types in the one-line dialog; false when cancelled.
    bool AskText(const QString& ACaption, const QString& APrompt, QString& AValue);
    QString UniqueBandName(const QString& APrefix) const;
    TReportBand* TargetBand() const;
    QAction* MakeAction(QMenu* AMenu, const char* AName, const QString& ACaption,
        const QKeySequence& AKey, std::function<void()> AHandler);

    friend class TReportTemplateCommand;

    TCustomReport& FReport;
    TUiServices& FUi;
    std::function<void()> FOnSave;
    int FPage = 0;
    bool FRebuilding = false;
    bool FCommitQueued = false;
    QString FSelectedBand;
    QString FFindText;
    QList<TReportObject> FClipboard;

    QMenuBar* FMenuBar = nullptr;
    QToolBar* FToolBar = nullptr;
    QTabBar* FPageTabs = nullptr;
    TReportDesignView* FView = nullptr;
    QTreeWidget* FDataTree = nullptr;
    TReportDesignInspector* FInspector = nullptr;
    QWidget* FDataPanel = nullptr;
    QUndoStack* FUndo = nullptr;
    QGraphicsScene* FScene = nullptr;
    QHash<QString, TReportDesignBandItem*> FBandItems;
    QHash<QString, TReportDesignObjectItem*> FObjectItems;
};

// The factory the report editor's designer page uses (SetReportDesignerFactory).
void RegisterReportDesigner(TUiServices& AUi);

}  // namespace tb
