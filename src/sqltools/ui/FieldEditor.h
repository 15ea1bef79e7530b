#pragma once
// The dialog " Field Editor" with which the Fields page of a raw table tab
// adds a column or changes one: the column types by category with the
// attributes each allows, the default choices and the position; OK builds
// one ALTER TABLE statement and runs it, and a statement the server refuses
// keeps the dialog open with the server's message. Type and length texts
// that are not column-type syntax are refused before anything runs.
// Main thread.

#include "app/DialogBase.h"

#include <QtCore/QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tb {

class TMySqlConnection;

enum class TFieldEditorMode { femFieldAdd, femFieldUpdate };

struct TFieldInfoRecord {
    QString Field, FieldType, Collation, Null, Key, Default, Extra, Privileges, Comment;
};

class TfmFieldEditor : public TfmDialogBase {
    Q_OBJECT

public:
    // Reads the table's columns; throws TMySqlError when they cannot be read.
    TfmFieldEditor(TMySqlConnection& AConnection, TFieldEditorMode AMode, const QString& ATableName,
        const QString& AFieldName, QWidget* AOwner = nullptr);

    // True once OK ran the statement.
    bool Executed() const { return FExecuted; }
    QString FieldName() const;
    // The statement the choices make now (empty when a text is refused,
    // with the reason in AError).
    QString BuildStatement(QString* AError = nullptr, bool AMovePrimaryKey = false) const;
    const QString& LastError() const { return FLastError; }

    QComboBox* editPosition() const { return FPosition; }
    QLineEdit* editFieldName() const { return FName; }
    QComboBox* editType() const { return FType; }
    QLineEdit* editLength() const { return FLength; }
    QComboBox* editDefaultCombo() const { return FDefaultCombo; }
    QLineEdit* editDefaultText() const { return FDefaultText; }
    QLineEdit* editComment() const { return FComment; }
    QCheckBox* editBinary() const { return FBinary; }
    QCheckBox* editUnsigned() const { return FUnsigned; }
    QCheckBox* editZerofill() const { return FZerofill; }
    QCheckBox* editNotNull() const { return FNotNull; }
    QCheckBox* editAutoIncrement() const { return FAutoIncrement; }
    // Chooses the type entry of that name (the header rule applies).
    void SelectType(const QString& AName);

protected:
    bool CanClose(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void TypeChanged(int AIndex);
    void DefaultChanged();
    void LoadColumn();
    bool RunStatement();

    TMySqlConnection& FConnection;
    TFieldEditorMode fEditorMode;
    QString fTableName;
    QString fFieldName;
    QStringList fFildList;
    TFieldInfoRecord fUpdateFieldInfo;
    bool fWasAutoIncrement = false;
    bool PrymaryKeyExistInTable = false;
    int FLastKey = 0;
    int FLastTypeIndex = 0;
    bool FExecuted = false;
    QString FLastError;

    QComboBox* FPosition;
    QLineEdit* FName;
    QComboBox* FType;
    QLineEdit* FLength;
    QComboBox* FDefaultCombo;
    QLineEdit* FDefaultText;
    QLineEdit* FComment;
    QCheckBox* FBinary;
    QCheckBox* FUnsigned;
    QCheckBox* FZerofill;
    QCheckBox* FNotNull;
    QCheckBox* FAutoIncrement;
    QLabel* FError;
};

}  // namespace tb
