#pragma once
// The edit-property classes of the entity editors' rows and grid columns
// beyond the grid's own: dates (with or without the time), times, memos,
// masked texts, yes/no and enabled/disabled radio pairs, the "+"/"-" combo
// of option prefixes, the calculator edit of amounts, the image path, and a
// lookup over a list the owner fills (the values of one option).
// Thread: main thread.

#include "platform/grid/EditProperties.h"

#include <QtCore/QRegularExpression>

#include <functional>

namespace tb {

// A date, shown "yyyy-MM-dd"; with the time shown, "yyyy-MM-dd hh:mm:ss".
// The shop's zero date ("0000-00-00") is no date and shows blank.
class TTbDateEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
    bool ShowTime() const { return FShowTime; }
    void SetShowTime(bool AOn) { FShowTime = AOn; }

private:
    bool FShowTime = false;
};

class TTbDateTimeEditProperties : public TTbDateEditProperties {
public:
    TTbDateTimeEditProperties() { SetShowTime(true); }
};

// A time of day, "hh:mm:ss".
class TTbTimeEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// Text of several lines; a grid cell shows it on one line, a taller
// vertical-grid row wrapped over its lines.
class TTbMemoEditProperties : public TTbEditProperties {
public:
    bool multiLine() const override { return true; }
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// A text edit that takes only what the regular expression matches as a
// whole (no mask: any text).
class TTbMaskEditProperties : public TTbEditProperties {
public:
    QWidget* createEditor(QWidget* AParent) const override;
    void SetEditMask(const QString& APattern) { FMask = APattern; }
    const QString& EditMask() const { return FMask; }

private:
    QString FMask;
};

// Two radio buttons storing 1 and 0.
class TTbRadioButtonPropertiesPair : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

protected:
    TTbRadioButtonPropertiesPair(QString AOn, QString AOff)
        : FOn(std::move(AOn)), FOff(std::move(AOff))
    {
    }

private:
    QString FOn;
    QString FOff;
};

class TTbRadioButtonPropertiesYesNo : public TTbRadioButtonPropertiesPair {
public:
    TTbRadioButtonPropertiesYesNo()
        : TTbRadioButtonPropertiesPair(QStringLiteral("Yes"), QStringLiteral("No"))
    {
    }
};

class TTbRadioButtonPropertiesEnabledDisabled : public TTbRadioButtonPropertiesPair {
public:
    TTbRadioButtonPropertiesEnabledDisabled()
        : TTbRadioButtonPropertiesPair(QStringLiteral("Enabled"), QStringLiteral("Disabled"))
    {
    }
};

// "+" or "-".
class TTbComboBoxPropertiesPlusMinus : public TTbEditProperties {
public:
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// An amount with up to four decimals (weights, option prices).
class TTbCalcEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    Qt::Alignment alignment() const override { return Qt::AlignRight | Qt::AlignVCenter; }
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// The image of a record: the shop's image name, or a picture of this
// computer picked with the button (uploaded when the record is posted).
class TTbImageProperties : public TTbButtonEditProperties {
public:
    TTbImageProperties();
};

// A lookup over items the owner sets (key and caption); the cell shows the
// caption, the editor stores the key.
class TTbLocalLookupComboBoxProperties : public TTbEditProperties {
public:
    struct TItem {
        QVariant Key;
        QString Text;
    };
    void SetItems(QList<TItem> AItems) { FItems = std::move(AItems); }
    const QList<TItem>& Items() const { return FItems; }
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

private:
    QList<TItem> FItems;
};

// A text value in the shop's stored form (a joined name) shown as typed:
// its character references ("&amp;") read once (DecodeShopText).
class TTbShopTextProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget*) const override { return nullptr; }
};

// A read-only column whose text the owner works out from the value (a
// name for an id, a path); empty text while no function is set.
class TTbDisplayTextProperties : public TTbEditProperties {
public:
    void SetDisplayText(std::function<QString(const QVariant&)> AText) { FText = std::move(AText); }
    QString displayText(const QVariant& AValue) const override
    {
        return FText && !AValue.isNull() ? FText(AValue) : QString();
    }
    QWidget* createEditor(QWidget*) const override { return nullptr; }

private:
    std::function<QString(const QVariant&)> FText;
};

}  // namespace tb
