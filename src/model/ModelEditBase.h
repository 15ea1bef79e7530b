#pragma once
// TModelEditBase: writes the edits of one record of an older entity window.
// It takes the post record of the list model (BaseModel.h), groups its
// change records by table and asks the entity subclass for each table's
// statements, which it builds with the generators here: the main table,
// per-language rows, store and layout assignments, the SEO keyword (url_alias
// before 3.0, seo_url from 3.0 on) and detail rows. Statements run one by
// one on the operators' current store connection, main table first (an
// entity whose rows must go in another order writes them itself); the
// record deletion runs in chunks of 1000 ids.
//
// Ids and store numbers taken from change records are parsed to integers
// before they enter a statement (a name that is no number is left out and
// logged); values are literals of the connection's own escaping. A new
// record's id is the server's: the main-table INSERT leaves the id to the
// auto-increment counter and the id is read on the same session at once,
// so two windows or two users never write the same id.
// Thread: main thread.

#include "db/SimpleSQLProcessor.h"
#include "model/ConnectionInfoComponent.h"
#include "model/ObjectInfo.h"

#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TBaseEditSQLBuilder;
class ISqlLiteralRenderer;

class TModelEditBase : public TOCComponent {
public:
    static constexpr int kDeleteChunkSize = 1000;

    explicit TModelEditBase(QObject* AOwner = nullptr);
    ~TModelEditBase() override;

    int CurrentID() const { return FCurrentID; }
    void SetCurrentID(int A) { FCurrentID = A; }
    bool IsNew() const { return FIsNew; }
    void SetIsNew(bool A) { FIsNew = A; }
    const QString& IDField() const { return FIDField; }
    void SetIDField(const QString& A) { FIDField = A; }
    bool NeedUpLoadFiles() const { return FNeedUpLoadFiles; }
    void SetNeedUpLoadFiles(bool A) { FNeedUpLoadFiles = A; }
    const QString& DefaultFilePath() const { return FDefaultFilePath; }
    void SetDefaultFilePath(const QString& A) { FDefaultFilePath = A; }

    // Writes the changes of the post record. True when every statement ran
    // (those of AfterPostChanges too); otherwise Errors() says what failed. A new record that got
    // its id from the server has it in CurrentID() afterwards.
    bool PostChanges(const TPostInfo& APostInfo);
    bool PostChanges(const QList<TObjectInfo>& AChanges);
    const QStringList& Errors() const { return FErrors; }
    // The statements PostChanges would run, joined by a blank, run nothing.
    QString GetSQLString(const QList<TObjectInfo>& AChanges);
    // Deletes the records in chunks of kDeleteChunkSize ids. True when every
    // statement ran; a failing chunk does not stop the next one.
    bool Delete(const QList<int>& AIdList);

    // --- the statement generators; each takes the table of the first change
    QStringList GetMainTableSQL(const QList<TObjectInfo>& AChanges);
    QStringList GetLanguageRowsSQL(const QList<TObjectInfo>& AChanges);
    QStringList GetStoreAssignmentSQL(
        const QList<TObjectInfo>& AChanges, const QString& AStoreField);
    QStringList GetLayoutAssignmentSQL(const QList<TObjectInfo>& AChanges);
    QStringList GetUrlAliasSQL(const QList<TObjectInfo>& AChanges, const QString& AQueryPrefix);
    QStringList GetArrayRowsSQL(const QList<TObjectInfo>& AChanges, const QString& AKeyField,
        const QStringList& AForceChangedFields = {}, const QStringList& AForceIgnoredFields = {});

protected:
    virtual QStringList GetDeletedRowsSQL(const QString&, const QList<int>&) { return {}; }
    // Entity models compare ATable with their tables and call a generator.
    virtual QStringList GetTableSQL(const QString&, const QList<TObjectInfo>&) { return {}; }
    virtual QStringList GetDeleteSQL(const QList<int>&) { return {}; }
    virtual QString GetMainTable() const = 0;
    virtual QString ConvertFieldValue(const QString&, const QString&, const QString& AValue)
    {
        return AValue;
    }
    virtual bool IsFieldToPost(const TObjectInfo&) { return true; }
    // Runs before any statement is built and may rewrite the change records
    // (a picked picture becomes the shop's name of the uploaded file). An
    // exception stops the post before anything is written; its text is the
    // error.
    virtual void PrepareChanges(QList<TObjectInfo>&) { }
    virtual void BeforeGetSQL(TBaseEditSQLBuilder&, bool) { }
    virtual void BeforePostChanges(bool) { }
    virtual void AfterPostChanges(bool) { }

    // The changes of one post by table, in order of first appearance.
    using TTableChanges = QList<QPair<QString, QList<TObjectInfo>>>;
    // Writes the grouped changes and calls AfterPostChanges when it got as
    // far as the other tables: the main table first (a new record takes its
    // id from the server), then every other table. False when a statement
    // failed (noted in Errors()). An entity whose rows must go in another
    // order writes them itself.
    virtual bool PostTables(const TTableChanges& ATables);
    // The id the server gave the row just inserted on this session, into
    // CurrentID(); false (noted) when it gave none.
    bool TakeNewRecordId();
    // The id the server gave the row just inserted on this session; 0 when
    // it gave none.
    static int LastInsertedId();

    // The table with the profile's prefix, back-quoted.
    QString FullTable(const QString& ATable) const;
    // The renderer of the connection the statements run on.
    const ISqlLiteralRenderer& Renderer() const;
    // Runs the statements; false (errors noted) when one failed.
    bool Run(const QStringList& AStatements);
    void AddError(const QString& AError) { FErrors.append(AError); }
    void ClearErrors() { FErrors.clear(); }
    TSimpleSQLProcessor& SQLProcessor() { return FSQLProcessor; }

private:
    TTableChanges DivideByTables(const QList<TObjectInfo>& AChanges);
    // The delete of the record's rows for the stores (AStoreField quoted).
    QStringList RemovedStoresSQL(
        const QString& ATable, const QString& AStoreField, const QList<int>& AStores) const;
    static bool ParseId(const QString& AText, int& AId, const char* AWhat);

    int FCurrentID = 0;
    bool FIsNew = false;
    QString FIDField;
    bool FNeedUpLoadFiles = true;
    QString FDefaultFilePath;
    QStringList FErrors;
    TSimpleSQLProcessor FSQLProcessor;
    mutable std::unique_ptr<ISqlLiteralRenderer> FRenderer;
    mutable const void* FRendererConnection = nullptr;
};

}  // namespace tb
