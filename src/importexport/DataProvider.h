#pragma once
// TDataProvider: the abstract row source of the preview and options frames
// (a Google sheet, a CSV preview). Derived classes read in DoReadData and
// close in DoFinalize; a derived destructor calls Finalize itself, since a
// base destructor cannot reach the derived class.
// Thread: one thread at a time.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TDataProvider {
public:
    TDataProvider() = default;
    virtual ~TDataProvider() = default;
    TDataProvider(const TDataProvider&) = delete;
    TDataProvider& operator=(const TDataProvider&) = delete;

    void Initialize() { DoInitialize(); }
    void Finalize() { DoFinalize(); }
    void ReadData(bool AForPreview) { DoReadData(AForPreview); }

    virtual qint64 GetSize() const = 0;
    virtual qint64 GetPosition() const = 0;
    // The values of a row.
    virtual QStringList GetRows(int ARow) const = 0;
    virtual int GetColumnCount() const { return 0; }
    virtual int GetRowCount() const { return 0; }
    virtual QString GetValue(int ACol, int ARow) const = 0;
    virtual bool GetCanProcess() const { return true; }
    virtual bool GetEOF() const { return true; }

    qint64 Size() const { return GetSize(); }
    qint64 Position() const { return GetPosition(); }
    int ColumnCount() const { return GetColumnCount(); }
    int RowCount() const { return GetRowCount(); }
    bool CanProcess() const { return GetCanProcess(); }
    bool Eof() const { return GetEOF(); }

    bool IsFirstRowIsColumnNames() const { return FIsFirstRowIsColumnNames; }
    void SetIsFirstRowIsColumnNames(bool AValue) { FIsFirstRowIsColumnNames = AValue; }

protected:
    virtual void DoInitialize() = 0;
    virtual void DoFinalize() = 0;
    virtual void DoReadData(bool AForPreview) = 0;

private:
    bool FIsFirstRowIsColumnNames = true;
};

}  // namespace tb
