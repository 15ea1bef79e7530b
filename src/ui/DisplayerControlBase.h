#pragma once
// The controls on the bottom bars of a list displayer (the page control,
// the filter choice): each builds its items on a bar of the displayer's
// bar manager, reports changes through OnChange, and keeps its settings as
// a name=value text encoded in Base64 in the connection profile.
// Thread: main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QToolBar;

namespace tb {

class TTbBarManager;

class TDisplayerControlBase : public QWidget {
public:
    using TChangeEvent = std::function<void(QObject* Sender)>;

    TDisplayerControlBase(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);

    void SetOnChange(TChangeEvent AEvent) { FOnChange = std::move(AEvent); }
    // The settings text: name=value lines, the whole encoded in Base64.
    virtual void LoadSettingsFromString(const QString& AText);
    virtual QString SaveSettingsToString() const;

protected:
    // The settings as name=value lines.
    virtual void LoadSettings(const QStringList& ALines) = 0;
    virtual QStringList SaveSettings() const = 0;
    void Changed();
    QToolBar* Bar() const { return FBar; }

private:
    QToolBar* FBar;
    TChangeEvent FOnChange;
};

// The value of the line "AName=..." of name=value lines; empty when absent.
QString SettingsLineValue(const QStringList& ALines, const QString& AName);
// Name=value lines as a stored text: each line ended by CR LF, encoded in Base64.
QString EncodeSettingsLines(const QStringList& ALines);
// The lines of a stored text; none for a text that is no Base64.
QStringList DecodeSettingsLines(const QString& AText);

}  // namespace tb
