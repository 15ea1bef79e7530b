#pragma once
// The vertical-grid frames of the entity editors: one record of an edit
// model as a property grid (TTbVerticalGrid) with required rows (" *",
// checked before a post), per-row validation, error highlighting and
// focusing, Tab between rows and on to the next frame, read-only rows on a
// darker ground, the hint of multi-record editing, and the SEO keyword
// row's uniqueness check. A text longer than the shop's column holds (as
// the shop stores it) is refused before a post, with the column's limit
// in the message: the server would cut it without a word. A value typed into a row is written to
// the edit model's current row, which records the change. Thread: main thread.

#include "platform/grid/VerticalGrid.h"
#include "ui/FormStorage.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace tb {

class TSharedModelEditDataBase;
class TOCConnectionInfo;

struct TEditorFieldError {
    TVGRow* Row = nullptr;
    QString Text;
};

inline QString PleaseEnterRequiredValuesText()
{
    return QStringLiteral("Please enter required value(s)");
}
inline QString EnterNewValueForSelectedRecordsText()
{
    return QStringLiteral("Enter new value for selected records");
}

class TFrameSharedEditorVerticalGrid : public TConnectionInfoFrame,
                                       public IFrameEditor,
                                       public IFormStorageClient {
    Q_OBJECT

public:
    // The grid's header and value widths and its expanded categories, in the
    // window's form storage under the frame's class name (and its names).
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    explicit TFrameSharedEditorVerticalGrid(QWidget* AParent = nullptr);
    ~TFrameSharedEditorVerticalGrid() override;

    TTbVerticalGrid* VerticalGrid() const { return FTbVerticalGrid; }
    // The frame that takes the focus when Tab leaves the last row.
    IFrameEditor* NextEditor = nullptr;
    QString InitialFocusRowFieldName;

    void CreateCategory(const QString& ACaption);
    bool CreateRow(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
        const QString& ACaption, bool ARequired = false, bool AReadOnly = false);
    // Captioned from the schema (the table's caption of the field, else the
    // default caption).
    bool CreateFieldRow(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
        const QString& ATableName, bool ARequired = false, bool AReadOnly = false,
        const QString& ADefaultCaption = {});
    TVGRow* GetRowByFieldName(const QString& AFieldName) const;
    TVGRow* CurrentRow() const { return FTbVerticalGrid->CurrentRow(); }
    bool IsHighlighted(const QString& AFieldName) const
    {
        return FHighlightedFields.contains(AFieldName);
    }
    const TEditorFieldError& FieldError() const { return FFieldError; }
    bool SetFocusForNull();

    // The grid fills its tab: it does not size its panel to its own hint.
    bool AutoSizeParentWidth() override { return false; }
    bool AutoSizeParentHeight() override { return false; }

    bool FieldsAreFilledCorrectly() override;
    void ClearFieldErrorsHighLight() override;
    void SetFocusInEditor(bool AGotoStart) override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void SaveControlStates() override { }
    void RestoreControlStates() override { }

    // The longest text the shop's column behind AFieldName holds: a number
    // of characters (CHAR, VARCHAR) or of bytes (the TEXT types); 0 when the
    // column is unknown or holds no text.
    struct TTextLimit {
        qint64 Max = 0;
        bool Bytes = false;
    };
    TTextLimit TextLimit(const QString& AFieldName) const;
    // Why the row's text does not fit its column (empty when it does).
    QString TextTooLong(const TVGRow& ARow) const;

protected:
    // A frame made after its window restored the layouts (a tab built when
    // it is first opened) reads its own on its first show.
    void showEvent(QShowEvent* AEvent) override;
    virtual bool IsFieldEmpty(const QString& AFieldName) const;
    // The text as the shop stores it (some columns keep it HTML-escaped,
    // and so longer than typed).
    virtual QString StoredText(const QString& AFieldName, const QString& AText) const
    {
        Q_UNUSED(AFieldName);
        return AText;
    }
    // Every row's text fits its column; the first that does not is the
    // field error.
    bool TextsFitTheirColumns();
    virtual void OnEditValueChanged(TVGRow&) { }
    virtual bool ValidateRowValue(TVGRow& ARow, QString& AMessage);
    virtual void GetDisplayText(const TVGRow&, QString&) { }
    virtual void GetRowLook(const TVGRow& ARow, TTbVerticalGrid::TRowLook& ALook);
    virtual void CreateRows() { }
    void RecordFieldError(TVGRow* ARow, const QString& AText, bool AKeepFirst);
    bool IsReadOnlyRow(const TVGRow* ARow) const;

    TTbVerticalGrid* FTbVerticalGrid;
    TEditorFieldError FFieldError;
    QStringList FHighlightedFields;
    QStringList FRequiredFields;
    QHash<QString, TVGRow*> FRowByFieldMap;

private:
    // The frame's class name and, unless the grid has a suffix, the names
    // that tell this frame from others of its class.
    QString LayoutStoragePrefix() const;
    bool FLayoutRestored = false;
};

// Bound to an edit model: loads with it, reports changes, knows when several
// records are edited at once.
class TFrameSharedEditorVerticalGridBrantle : public TFrameSharedEditorVerticalGrid {
    Q_OBJECT

public:
    TFrameSharedEditorVerticalGridBrantle(TSharedModelEditDataBase& AModel, QWidget* AParent);

    TSharedModelEditDataBase& Model() const { return *FModel; }
    std::function<void(QObject* Sender, const QString& AFieldName)> OnEditorChangeEvent;
    std::function<void(QObject* Sender)> OnAfterEditEdit;
    std::function<void(TTbVerticalGrid* AGrid)> OnAfterLeftMouseUp;

    void Edit(const QList<int>& AIdList) override;
    bool FieldsAreFilledCorrectly() override;
    bool IsMultiEdit() const;

protected:
    QString StoredText(const QString& AFieldName, const QString& AText) const override;
    void OnEditValueChanged(TVGRow& ARow) override;
    void GetDisplayText(const TVGRow& ARow, QString& AText) override;
    void GetRowLook(const TVGRow& ARow, TTbVerticalGrid::TRowLook& ALook) override;

private:
    TSharedModelEditDataBase* FModel;
};

class TOCVerticalGrid : public TFrameSharedEditorVerticalGridBrantle {
    Q_OBJECT

public:
    using TFrameSharedEditorVerticalGridBrantle::TFrameSharedEditorVerticalGridBrantle;
    TOCConnectionInfo& ci() const;
};

// The keyword row ("keyword") is shown only while one record is edited and
// refuses a keyword another entity has.
class TVerticalGridUrlAlias : public TOCVerticalGrid {
    Q_OBJECT

public:
    using TOCVerticalGrid::TOCVerticalGrid;
    void Edit(const QList<int>& AIdList) override;

protected:
    bool ValidateRowValue(TVGRow& ARow, QString& AMessage) override;
};

}  // namespace tb
