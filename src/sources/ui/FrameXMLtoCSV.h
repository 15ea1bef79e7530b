#pragma once
// The XML mapping frame (TFrameXMLtoCSV), the page of the import wizards
// for an XML feed: the user picks the element that stands for one product,
// sets the feed's layout, and links XML nodes to the import's columns by
// dragging, by a check list or automatically from names learnt before
// ("Relevant.ini", section "xsl-mapping"). The mapping itself, the
// conversion and the stored configuration are the model's
// (sources/XMLtoCSVModel.h). GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ConverterToCSV.h"
#include "sources/XMLtoCSVModel.h"
#include "ui/FormStorage.h"

#include <QtCore/QTimer>

class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace tb {

class TFrameXMLtoCSV : public TCustomBaseFrame,
                       public IXMLtoCSVConverter,
                       public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameXMLtoCSV(QWidget* AParent = nullptr);
    ~TFrameXMLtoCSV() override;
    static TFrameXMLtoCSV* CreateFrame(QWidget* AParent);

    // IXMLtoCSVConverter
    QWidget* FrameWidget() override { return this; }
    void DetachFromParent() override;
    void SetOnDestroyed(std::function<void()> AHandler) override
    {
        FOnDestroyed = std::move(AHandler);
    }
    void AddFields(const QStringList& AFields) override;
    void SetConfig(const QString& AValue) override { FModel.SetConfig(AValue); }
    QString GetConfig() const override { return FModel.GetConfig(); }
    bool OpenFile(const QString& AXMLFile) override;
    // Without a link, with AShowError a hint at the mapping grid says so.
    bool CanTransform(bool AShowError) override;
    bool SaveFile(const QString& ACSVFile) override;
    bool IsSetingsWasChanged() const override { return FModel.IsSetingsWasChanged(); }
    void SaveSettignsStateForCompare() override { FModel.SaveSettignsStateForCompare(); }
    QString LastError() const override { return FModel.LastError(); }
    TFileCharset FileCharset() const override { return FModel.FileCharset(); }
    TDelimeterSetting WrittenDialect() const override;

    // The texts of the two attribute combos, under the frame's name and
    // "_AttributeName" / "_AttributeValue"; failures are logged.
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    TXMLtoCSVModel& Model() { return FModel; }
    // The layout change waits this long for more clicks (500 ms).
    QTimer& TransformTimer() { return FTransformTimer; }

    // The controls, for the wizards and the tests.
    QComboBox* dbpeProductNode() const { return FBaseNode; }
    QButtonGroup* rgTransformMode() const { return FModes; }
    QComboBox* cbAttributeName() const { return FAttributeName; }
    QComboBox* cbAttributeValue() const { return FAttributeValue; }
    QComboBox* cbIdentifyByNode() const { return FIdentify; }
    QLabel* lbModeHint() const { return FModeHint; }
    QTreeWidget* dbtlProductNodes() const { return FProductTree; }
    QTableWidget* gMapNodes() const { return FMapGrid; }
    QLabel* DropZone() const { return FDropZone; }
    QPushButton* btnFullStructure() const { return FFullButton; }
    QPushButton* btnReadEntire() const { return FReadEntireButton; }
    QPushButton* btnPreview() const { return FPreviewButton; }
    QPushButton* btnAutoLink() const { return FAutoLinkButton; }
    QPushButton* btnClearAll() const { return FClearAllButton; }
    // The check list of a mapping row while it is open (null otherwise).
    QDialog* CheckList() const { return FCheckList; }

    // The "XML Node" cell's check list for the row (null when there are no
    // product nodes: a hint says to select the product node).
    QDialog* OpenCheckList(int ARow);
    // "Preview": the first five products' XML in the preview dialog.
    void ShowPreview();
    // The selected tree nodes as a drag carries them.
    QMimeData* DragDataOfSelection() const;

    // Shows the model's state again (after changes made on the model).
    void Refresh();

    static QString MimeType();  // dragged tree nodes
    static QString ColumnMimeType();  // a dragged mapping row
    static QString HintOfMode(int AMode);

private:
    void BuildControls();
    void RefreshBaseNodes();
    void RefreshCombos();
    void RefreshProductTree();
    void RefreshMapGrid();
    void ChooseBaseNode(int AEntryIndex);
    void ApplyTransformMode();
    void CloseCheckList(int ARow);
    void Guard(const QString& AContext, const std::function<void()>& AAction);

    TXMLtoCSVModel FModel;
    std::function<void()> FOnDestroyed;
    QTimer FTransformTimer;
    bool FRefreshing = false;
    QComboBox* FBaseNode = nullptr;
    QButtonGroup* FModes = nullptr;
    QComboBox* FAttributeName = nullptr;
    QComboBox* FAttributeValue = nullptr;
    QComboBox* FIdentify = nullptr;
    QLabel* FIdentifyLabel = nullptr;
    QLabel* FAttributeNameLabel = nullptr;
    QLabel* FAttributeValueLabel = nullptr;
    QLabel* FModeHint = nullptr;
    QTreeWidget* FProductTree = nullptr;
    QTableWidget* FMapGrid = nullptr;
    QLabel* FDropZone = nullptr;
    QPushButton* FFullButton = nullptr;
    QPushButton* FReadEntireButton = nullptr;
    QPushButton* FPreviewButton = nullptr;
    QPushButton* FAutoLinkButton = nullptr;
    QPushButton* FClearAllButton = nullptr;
    QDialog* FCheckList = nullptr;
};

// Registers the frame's factory (importexport/ConverterToCSV.h).
void RegisterXMLMappingFrame();

}  // namespace tb
