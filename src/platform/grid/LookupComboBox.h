#pragma once
// The lookup combo box and its edit properties: a fixed list of captions
// that stores the key of the chosen one. Typing locates: each key typed
// extends the text and the first item that begins with it (letter case
// ignored) is chosen; a key that would match no item is refused, Backspace
// takes the last one back, Escape brings back the value the editor was
// given. TTbLookUpInfo describes a lookup (its list source with key and
// list fields, and the buttons of its drop-down) for the set-up helpers of
// grid columns and vertical-grid rows.
// Thread: main thread.

#include "platform/grid/EditProperties.h"
#include "platform/grid/PopupButtons.h"

#include <QtCore/QVariant>
#include <QtWidgets/QComboBox>

#include <functional>
#include <memory>

namespace tb {

class TDataSet;
class TTbGridColumn;
class TTbVerticalGrid;
class TVGRow;

// One entry of a lookup list.
struct TLookupItem {
    QVariant Key;
    QString Text;
};

class TTbLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using TLocateEvent = std::function<void(const QString& AText)>;

    explicit TTbLookupComboBox(QWidget* AParent = nullptr);

    void SetItems(const QList<TLookupItem>& AItems);
    // The key of the chosen item (Null when none); setting it also makes it
    // the value Escape brings back.
    QVariant EditValue() const;
    void SetEditValue(const QVariant& AKey);
    // The value the editor was given, before the user's change.
    const QVariant& PreviousEditValue() const { return FPreviousEditValue; }

    // False: the list never drops down.
    bool AllowDropDown() const { return FAllowDropDown; }
    void SetAllowDropDown(bool AOn) { FAllowDropDown = AOn; }
    void showPopup() override;

    // Called with the located text after every located key. A handler set
    // after the user typed hears that text at once (and only once).
    const TLocateEvent& OnLocate() const { return FOnLocate; }
    void SetOnLocate(TLocateEvent AHandler);
    const QString& LocateText() const { return FLocateText; }

    // Locates the text as typed keys do; false (nothing changes) when no
    // item begins with it.
    bool Locate(const QString& AText);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    int indexOfKey(const QVariant& AKey) const;

    QVariant FPreviousEditValue;
    bool FAllowDropDown = true;
    TLocateEvent FOnLocate;
    QString FLocateText;
    QString FLastLocateText;
};

// A button of a lookup's drop-down: its caption, the name of its picture
// among the program's resources (":/rcdata/<name>"; blank: none) and what
// a click does (the combo editor as sender).
struct TTbLookUpButtonInfo {
    TTbLookUpButtonInfo() = default;
    TTbLookUpButtonInfo(
        const QString& ACaption, const QString& AGlyphName, TTbPopupControl::TClick AOnClick)
        : GlyphName(AGlyphName), Caption(ACaption), OnClick(std::move(AOnClick))
    {
    }
    QString GlyphName;
    QString Caption;
    TTbPopupControl::TClick OnClick;
};

struct TTbLookUpInfo {
    TDataSet* DataSource = nullptr;  // the list's rows; not owned
    QString KeyFieldNames;
    QString ListFieldNames;  // ";" between several; the first is shown
    QList<TTbLookUpButtonInfo> Buttons;
};

// The edit properties of a lookup column or row: the editor is a
// TTbLookupComboBox over the list source's rows (or, without one, over
// LookupItems() of a subclass); the cell shows the caption of its key.
class TTbLookupComboBoxProperties : public TTbEditProperties {
public:
    TTbLookupComboBoxProperties();

    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

    // The rows the list offers, in list order.
    QList<TLookupItem> Items() const;

    TDataSet* ListSource() const { return FListSource; }
    void SetListSource(TDataSet* ASource) { FListSource = ASource; }
    QString KeyFieldNames;
    QString ListFieldNames;
    TTbPopupProperties& TbPopupProperties() { return *FTbPopupProperties; }
    const TTbPopupProperties& TbPopupProperties() const { return *FTbPopupProperties; }
    // What the set-up gives a lookup: the list opens when the editor does
    // and at a typed key, a choice is posted at once, only list values.
    bool DropDownOnActivate = false;
    bool DropDownOnKeyPress = false;
    bool PostImmediately = false;
    bool FixedList = true;
    bool ShowListHeader = true;
    bool AllowDropDown = true;

protected:
    // The list when there is no list source (a shop lookup's provider).
    virtual QList<TLookupItem> LookupItems() const { return {}; }
    // The key and the shown field of a list source's rows: the first of
    // KeyFieldNames and of ListFieldNames.
    virtual QString LookupKeyField() const;
    virtual QString LookupListField() const;

private:
    TDataSet* FListSource = nullptr;
    std::unique_ptr<TTbPopupProperties> FTbPopupProperties;
};

// The lookup's settings: the drop-down and posting behaviour, the list
// source with its key and list fields, and one popup button per entry.
void SetupLookupComboProperties(
    TTbLookupComboBoxProperties& AProperties, const TTbLookUpInfo& AInfo);
// The row becomes a lookup row set up from the record; false for a category.
bool SetupEditorRowLookup(TTbVerticalGrid& AGrid, TVGRow& ARow, const TTbLookUpInfo& AInfo);
// The list source of a lookup row or column; false when it is no lookup.
bool SetEditorRowLookupSource(TVGRow& ARow, TDataSet* ASource);
bool SetColumnLookupSource(TTbGridColumn& AColumn, TDataSet* ASource);

}  // namespace tb
