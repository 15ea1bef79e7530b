#pragma once
// TImportRecordSqlEditor: the editor of one per-record SQL text of the
// Field Links page. Its placeholder list offers the record's id and each
// source column in the bound form the import fills; Insert puts the chosen
// one at the cursor and is disabled where the cursor lies inside quotes or
// a comment. A blank text counts as cancelled. GUI thread.

#include <QtWidgets/QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace tb {

class TImportRecordSqlEditor : public QDialog {
    Q_OBJECT

public:
    TImportRecordSqlEditor(
        QWidget* AParent, const QString& ATitle, const QStringList& APlaceholders);

    // Runs the editor on AText; true (AText replaced) when confirmed with a
    // text that is not blank.
    static bool Edit(
        QWidget* AParent, const QString& ATitle, const QStringList& APlaceholders, QString& AText);

    void SetText(const QString& AText);
    QString Text() const;
    // The placeholder of that index at the cursor; false where Insert is disabled.
    bool InsertPlaceholder(int AIndex);

    QPlainTextEdit* Editor() const { return FEdit; }
    QComboBox* Placeholders() const { return FPlaceholders; }
    QPushButton* InsertButton() const { return FInsert; }

private:
    void UpdateInsert();

    QPlainTextEdit* FEdit = nullptr;
    QComboBox* FPlaceholders = nullptr;
    QPushButton* FInsert = nullptr;
};

}  // namespace tb
