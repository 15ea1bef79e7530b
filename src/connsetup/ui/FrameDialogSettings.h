#pragma once
// The "Dialogs" page of the preferences (TFrameDialogSettings): the
// questions whose answer the user asked to remember ("Don't ask me again",
// kept in "DialogCheckedState" as "number=answer|name" lines). Each is a
// checked row; unchecking a row forgets its answer, so the program asks
// again next time. Bound to the settings through GetItems/SetItems of that
// one key. GUI thread.

#include "app/CustomBaseFrame.h"

class QTreeWidget;

namespace tb {

class TCustomManagerSettings;

class TFrameDialogSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    // Columns of the list; the last two are hidden.
    enum TColumn { colChecked = 0, colDialogName = 1, colDialogId = 2, colResult = 3 };

    explicit TFrameDialogSettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent; null when it could not be
    // made (logged).
    static TFrameDialogSettings* CreateFrame(QWidget* AParent);
    // Binds "DialogCheckedState". Throws the control list's error when it
    // is bound already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    // Throw EConvertError "not found item <key>" for any other key.
    QString GetItems(const QString& index) const;
    void SetItems(const QString& index, const QString& Value);

    // The key's text (line breaks stored as the four characters "\r\n")
    // into rows, and the rows back; errors are logged, never thrown.
    void SetDialogsStatesAsStr(const QString& AValue);
    QString GetDialogsStatesAsStr() const;

    QTreeWidget* tlDialogs() const { return FtlDialogs; }

private:
    QTreeWidget* FtlDialogs;
};

}  // namespace tb
