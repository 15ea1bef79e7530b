#pragma once
// The in-place editors of the choice cells beside the other edit-property
// classes: an image combo box (items of value, caption and an optional
// picture), a radio group, the check group whose checked items make a
// comma list of values (TOcEditPropertiesCheckGroup), the date and time
// cells of product options in the storefront's text forms, and the option-type
// picker with the pictures of the four groups of types
// (TOcEditPropertiesOptionType).
// Thread: main thread.

#include "platform/grid/EditProperties.h"
#include "ui/EditPropertyClasses.h"

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QIcon>

namespace tb {

// A drop-down of items; the cell holds the item's value and shows its
// caption (a value of no item shows as it is).
class TTbImageComboBoxProperties : public TTbEditProperties {
public:
    struct TItem {
        QString Value;
        QString Description;
        QIcon Image;
    };
    void AddItem(const QString& AValue, const QString& ADescription, const QIcon& AImage = {});
    const QList<TItem>& Items() const { return FItems; }
    // The index of the item of that value; -1 for none.
    int IndexOfValue(const QVariant& AValue) const;

    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

private:
    QList<TItem> FItems;
};

// One radio button per item; the cell holds the checked item's value.
class TTbRadioGroupProperties : public TTbEditProperties {
public:
    struct TItem {
        QString Value;
        QString Caption;
    };
    void AddItem(const QString& AValue, const QString& ACaption);
    const QList<TItem>& Items() const { return FItems; }

    QString displayText(const QVariant& AValue) const override;
    bool multiLine() const override { return true; }
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

private:
    QList<TItem> FItems;
};

// Check items whose recorded values, joined by the delimiter in item
// order, are the cell's value ("11,13"); the cell shows the checked items'
// captions.
class TOcEditPropertiesCheckGroup : public TTbEditProperties {
public:
    // Appends an item captioned ADescription that stands for AValue.
    void AddItem(const QString& AValue, const QString& ADescription);
    QChar Delimiter() const { return FDelimiter; }
    int ItemCount() const { return int(FCaptions.size()); }
    const QStringList& Captions() const { return FCaptions; }
    // The recorded values by item index (empty: the item records none).
    const QStringList& EditValues() const { return FEditValues; }

    // The mapping the editor uses between value and check states.
    QString ValueOfStates(const QList<bool>& AChecked) const;
    QList<bool> StatesOfValue(const QVariant& AValue) const;

    QString displayText(const QVariant& AValue) const override;
    bool multiLine() const override { return true; }
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

private:
    QChar FDelimiter = u',';
    QStringList FCaptions;
    QStringList FEditValues;
};

// The date, time and date-time cells of product options hold the texts
// the storefront stores for them ("2011-02-20", "22:25", "2011-02-20
// 22:25"), not typed values.
class TOcEditPropertiesOptionDate : public TTbDateEditProperties {
public:
    QVariant editorValue(QWidget* AEditor) const override;
};

class TOcEditPropertiesOptionDateTime : public TTbDateTimeEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

class TOcEditPropertiesOptionTime : public TTbTimeEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// The option types 1 to 10 in order: value the shop's type text, caption
// the type's caption, and the picture of its group (a pointer for the
// choices, a text for image, text and textarea, a file, a date for the
// dates and times).
class TOcEditPropertiesOptionType : public TTbImageComboBoxProperties {
public:
    TOcEditPropertiesOptionType();
    // The picture name of a type text's group; empty for an unknown text.
    static QString ImageNameOf(const QString& ATypeText);
};

}  // namespace tb
