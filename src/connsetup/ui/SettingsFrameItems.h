#pragma once
// The key-value protocol the connection settings frames share: each frame
// serves a list of settings keys and turns each key into the text of its
// controls and back, so that a settings page binds the whole frame through
// the settings manager's text getter and setter. A TSettingsFrameItems holds
// one frame's keys (text, Boolean, integer and combo-box history keys) with
// the accessors of their controls, and answers GetItems / SetItems and the
// typed forms for them.
//
// Texts travel trimmed both ways, passwords excepted (a blank at either end
// may belong to the secret); Boolean keys travel as "-1" and "0" and accept
// "True"/"False" or a number; a history key carries the combo box's items,
// one per line. A key the frame does not serve raises EConvertError:
// "not found item <key>" (text and integer forms), "not found boolean item
// <key>" (Boolean reading), "not supported boolean item <key>" (Boolean
// writing).
//
// TPasswordRevealGesture: Alt+Shift+P in a masked field shows its text for
// a moment (each press starts the moment again), then masks it again; the
// field is masked again at once when it loses the focus.
//
// GUI thread.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tb {

class TCustomManagerSettings;

class TSettingsFrameItems {
public:
    using TTextGetter = std::function<QString()>;
    using TTextSetter = std::function<void(const QString&)>;
    using TBoolGetter = std::function<bool()>;
    using TBoolSetter = std::function<void(bool)>;

    // A text key; ASecret keeps the blanks at both ends.
    void AddText(const QString& AKey, TTextGetter AGet, TTextSetter ASet, bool ASecret = false);
    // A whole number in a text control: a text that is no number reads as
    // ADefault.
    void AddInteger(const QString& AKey, TTextGetter AGet, TTextSetter ASet, int ADefault);
    void AddBoolean(const QString& AKey, TBoolGetter AGet, TBoolSetter ASet);
    // A key that is answered but not listed by Keys() (kept for older pages).
    void AddHiddenBoolean(const QString& AKey, TBoolGetter AGet, TBoolSetter ASet);
    // The items of an editable combo box; reading it puts the box's current
    // text at the end of its history first (at most 30 entries, the oldest
    // dropped), as the settings pages do with their own combo boxes.
    void AddHistory(const QString& AKey, QComboBox* ABox);

    // The same for the usual controls.
    void AddLineEdit(const QString& AKey, QLineEdit* AEdit, bool ASecret = false);
    void AddIntegerEdit(const QString& AKey, QLineEdit* AEdit, int ADefault);
    void AddCombo(const QString& AKey, QComboBox* ABox);
    void AddIntegerCombo(const QString& AKey, QComboBox* ABox, int ADefault);
    void AddCheckBox(const QString& AKey, QCheckBox* ABox);

    // The listed keys in the order they were added.
    QStringList Keys() const;
    // Binds the listed keys to AManagerSettings through its text getter and
    // setter, as a settings page binds a frame (the items must outlive the
    // page's bindings).
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);
    bool Serves(const QString& AKey) const { return find(AKey) != nullptr; }

    QString GetItems(const QString& AKey) const;
    void SetItems(const QString& AKey, const QString& AValue);
    bool GetBooleanItems(const QString& AKey) const;
    void SetBooleanItems(const QString& AKey, bool AValue);
    int GetIntegerItems(const QString& AKey) const;
    void SetIntegerItems(const QString& AKey, int AValue);

    // "-1" or "0", the text form of a Boolean in the settings.
    static QString BoolText(bool AValue);
    // The text as a whole number, ADefault when it is none.
    static int NumberOr(const QString& AText, int ADefault);

private:
    enum class TKind { Text, Secret, Integer, Boolean, History };
    struct TItem {
        QString key;
        TKind kind;
        bool listed;
        int defaultNumber;
        TTextGetter getText;
        TTextSetter setText;
        TBoolGetter getBool;
        TBoolSetter setBool;
    };
    const TItem* find(const QString& AKey) const;
    const TItem& require(const QString& AKey) const;

    std::vector<TItem> items_;
};

// A row of a frame's column: the caption (AField its buddy, the captions of
// one column equally wide) and the field; hiding the row hides both.
QWidget* AddFrameRow(QVBoxLayout* AColumn, const QString& AName, const QString& ACaption,
    QWidget* AField, int ACaptionWidth = 130);
// An editable combo box with a history of earlier entries.
QComboBox* NewHistoryCombo(QWidget* AParent, const QString& AName);
// A masked password field.
QLineEdit* NewPasswordEdit(QWidget* AParent, const QString& AName);

// The current text of an editable combo box, and setting it (an item of
// that text is chosen when there is one).
QString ComboText(const QComboBox* ABox);
void SetComboText(QComboBox* ABox, const QString& AText);

class TPasswordRevealGesture : public QObject {
    Q_OBJECT

public:
    // Watches AField (a masked line edit), which owns the gesture.
    explicit TPasswordRevealGesture(QLineEdit* AField);
    // How long the text stays visible (the platform timer's usual second).
    void SetRevealMs(int AMs) { timer_.setInterval(AMs); }
    bool IsRevealed() const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void mask();

    QLineEdit* field_;
    QTimer timer_;
};

}  // namespace tb
