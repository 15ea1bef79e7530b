#pragma once
// The two dialogs that show one cell of a raw table as a tree: " Serialize
// Editor" for PHP's serialize notation and " JSON Viewer" for JSON. Leaves
// can be edited; a cell the dialog cannot read shows its raw text instead.
// The result is the cell's new text, and a cell nobody changed is not
// written at all. Main thread.

#include "app/DialogBase.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TSArrayItem;
class TSerializePHP;
struct TJsonNode;

class TfmSerializeEditor : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmSerializeEditor(QWidget* AOwner = nullptr);
    ~TfmSerializeEditor() override;

    // Loads a text: a tree when it reads, else the raw text page.
    void SetSerializeValue(const QString& AText);
    // The text as the user left it: the tree written back, the raw text
    // after a failed reading, "N;" without a tree.
    QString SerializeValue();
    bool SuccesParse() const { return FSuccesParse; }
    // Whether the user changed anything (a leaf or the raw text).
    bool Changed() const;

    QTreeWidget* tlSerialize() const { return FTree; }
    QPlainTextEdit* editData() const { return FRaw; }

private:
    void AddItems(QTreeWidgetItem* AParent, const TSArrayItem& AItem);

    std::unique_ptr<TSerializePHP> fSerializePHP;
    QHash<QTreeWidgetItem*, TSArrayItem*> fNodeList;
    QHash<QTreeWidgetItem*, QString> FShown;
    bool FSuccesParse = false;
    QString FLoadedText;
    QStackedWidget* FPages;
    QTreeWidget* FTree;
    QPlainTextEdit* FRaw;
};

class TFrameViewJSONData : public QWidget {
    Q_OBJECT

public:
    TFrameViewJSONData(QWidget* AParent, bool AAllowEditValue);
    ~TFrameViewJSONData() override;

    void SetJSONValue(const QString& AText);
    // The tree's values written back as compact JSON (an unchanged leaf
    // keeps its text and kind); the raw text after a failed reading.
    QString JSONValue();
    bool SuccesParse() const { return FSuccesParse; }
    bool Changed() const;
    // Leaves whose typed text did not fit their kind (kept as loaded).
    const QStringList& RefusedTexts() const { return FRefused; }

    QTreeWidget* tlJSON() const { return FTree; }
    QPlainTextEdit* editData() const { return FRaw; }

private:
    void AddNodes(QTreeWidgetItem* AParent, TJsonNode& ANode);

    std::unique_ptr<TJsonNode> fJSON;
    QHash<QTreeWidgetItem*, TJsonNode*> FJsonNodes;
    QHash<QTreeWidgetItem*, QString> FShown;
    bool FSuccesParse = false;
    bool FAllowEditValue;
    QString FLoadedText;
    QStringList FRefused;
    QStackedWidget* FPages;
    QTreeWidget* FTree;
    QPlainTextEdit* FRaw;
};

class TfmJSONEditor : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmJSONEditor(QWidget* AOwner = nullptr);
    TFrameViewJSONData* Frame() const { return FFrameViewJSONData; }

private:
    TFrameViewJSONData* FFrameViewJSONData;
};

// Runs the dialog on the text through the window's questions; true (with
// the new text) only when the user confirmed and changed something.
bool ExecuteSerializeEditor(QWidget* AOwner, QString& AText);
bool ExecuteJSONEditor(QWidget* AOwner, QString& AText);

}  // namespace tb
