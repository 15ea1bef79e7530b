/*
 * Lets the job read the source into an in-memory dataset and shows the result as a marked-up
 * table. FillDataPreview drives it: the job fills FTbMemData, CreateColumns turns the dataset's
 * fields into grid columns, and FillRows copies the records and marks the cells the model reported
 * on. CreateColumns has to come before FillRows, because FFieldNames ties a grid column to the
 * dataset field of the same index. Grid items carry their record number in Qt::UserRole, and
 * FindError uses it to get from a reported record back to a grid row.
 */
#include "importexport/ui/FrameImportPreview.h"

#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"

#include "app/ProgressDual.h"
#include "app/SharedIcons.h"
#include "db/TbMemData.h"
#include "foundation/IdList.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "platform/dataset/DataField.h"

#include <QtCore/QFile>
#include <QtGui/QMovie>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

namespace {

// A coloured swatch and its text.
QWidget* previewLegend(QWidget* AParent, const QColor& AColor, const QString& AText)
{
    auto* legend = new QWidget(AParent);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(legend);
    swatch->setFixedSize(16, 16);
    // A label does not fill its own background, so without auto-fill the Window colour set below
    // would not show.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, AColor);
    swatch->setPalette(palette);
    row->addWidget(swatch);
    row->addWidget(new QLabel(AText, legend));
    return legend;
}

}  // namespace

TFrameImportPreview::TFrameImportPreview(QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter),
      FTbMemData(std::make_unique<TTbMemData>())
{
    setObjectName(QStringLiteral("FrameImportPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTbGrid = new QTableWidget(this);
    FTbGrid->setObjectName(QStringLiteral("TFrameImportPreviewTbGrid"));
    FTbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTbGrid->verticalHeader()->hide();
    layout->addWidget(FTbGrid, 1);

    FErrorPanel = new QWidget(this);
    FErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
    FErrorPanel->setFixedHeight(40);
    auto* panel = new QHBoxLayout(FErrorPanel);
    panel->setContentsMargins(20, 0, 20, 0);
    // The swatches have shades of their own; a change to ErrorColor() or WarningColor() does not
    // reach the legend.
    panel->addWidget(previewLegend(FErrorPanel, QColor(219, 31, 51), QStringLiteral(" - Error ")));
    panel->addWidget(
        previewLegend(FErrorPanel, QColor(216, 193, 51), QStringLiteral(" - Warning ")));
    panel->addStretch(1);
    if (QFile::exists(QStringLiteral(":/warning_arrow_gif"))) {
        auto* arrow = new QLabel(FErrorPanel);
        // setMovie does not take ownership of the movie, so the label is made its parent and
        // deletes it.
        auto* movie = new QMovie(QStringLiteral(":/warning_arrow_gif"), {}, arrow);
        arrow->setMovie(movie);
        movie->start();
        panel->addWidget(arrow);
        panel->addStretch(1);
    }
    auto* find = new QPushButton(SharedIcon(QStringLiteral("si_go_to_error_32_png")),
        SharedCV(QStringLiteral("cvFindError"), QStringLiteral("Find error")), FErrorPanel);
    find->setObjectName(QStringLiteral("FindError"));
    find->setLayoutDirection(Qt::RightToLeft);
    connect(find, &QPushButton::clicked, this, [this] { FindError(); });
    panel->addWidget(find);
    layout->addWidget(FErrorPanel);
    FErrorPanel->hide();
}

// Defaulted here and not in the header, because the unique_ptr needs the complete TTbMemData to
// delete it.
TFrameImportPreview::~TFrameImportPreview() = default;

int TFrameImportPreview::ColumnOf(const QString& AFieldName) const
{
    return int(FFieldNames.indexOf(AFieldName));
}

void TFrameImportPreview::FillDataPreview()
{
    TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    std::unique_ptr<TfmProgressDual> progress(
        TfmProgressDual::CreateForm_1Progress(SharedCV(QStringLiteral("cvPrepearingData"),
            QStringLiteral("Preparing data. Current progress is %d of %d."))));
    TfmProgressDual* bar = progress.get();
    bar->StartFirstProcess(FImporter->ImportSource() == si::fsGSheets ? 25 : 1000, 0,
        SharedCV(QStringLiteral("cvPrepearingData"),
            QStringLiteral("Preparing data. Current progress is %d of %d.")));
    // The callback holds a reference to the model and a raw pointer to the dialog, so it may stay
    // installed only while both live. The bar moves for pctPortionPreparing alone, but for any
    // change type the model gets back whether Cancel was pressed.
    model.SetOnImportProgressChange([&model, bar](TProgressChangeType AType, int) {
        if (AType == pctPortionPreparing)
            bar->ChangeProgressFirst(model.RowIndex(), QString(), false);
        return bar->CancelButtonPressed();
    });
    // Runs on every way out, and the order inside matters: the callback goes first, since it
    // points into the dialog that the next statement destroys.
    const TScopeExit restore([&] {
        model.SetOnImportProgressChange({});
        progress.reset();
    });
    FTbGrid->setUpdatesEnabled(false);
    const TScopeExit updates([this] { FTbGrid->setUpdatesEnabled(true); });
    try {
        FImporter->FillMemData(FTbMemData.get());
    } catch (const std::exception& e) {
        // What was read before the failure is shown.
        LogException(e, QStringLiteral("TFrameImportPreview.FillDataPreview"));
    }
    // Also reached after a failed read. Both steps check isOpen, so a dataset that never opened
    // gives an empty grid and a partly filled one shows the records it has.
    CreateColumns();
    FillRows();
    // The list may hold warnings alone, so the panel can be visible while FindError finds nothing
    // and returns false.
    FErrorPanel->setVisible(!model.DataErrors().IsEmpty());
    FTbGrid->resizeColumnsToContents();
}

void TFrameImportPreview::CreateColumns()
{
    TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    FFieldNames.clear();
    FTbGrid->clear();
    QStringList captions;
    if (FTbMemData->isOpen())
        for (int i = 0; i < FTbMemData->fieldCount(); ++i) {
            const QString name = FTbMemData->field(i).fieldName();
            FFieldNames.append(name);
            if (name == QLatin1String("RECORD_NO"))
                captions.append(QStringLiteral("#"));
            else if (name == QLatin1String("DB_ID"))
                captions.append(QStringLiteral("ID"));
            else
                captions.append(model.GetFieldCaption(name));
        }
    FTbGrid->setColumnCount(int(FFieldNames.size()));
    FTbGrid->setHorizontalHeaderLabels(captions);
}

void TFrameImportPreview::FillRows()
{
    TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    const si::TImportDataErrors& errors = model.DataErrors();
    const TIntList& skipped = model.SkippedRecords().Ids();
    FTbGrid->setRowCount(0);
    if (!FTbMemData->isOpen())
        return;
    FTbGrid->setRowCount(int(FTbMemData->recordCount()));
    int row = 0;
    for (FTbMemData->first(); !FTbMemData->eof(); FTbMemData->next(), ++row) {
        const int record = FTbMemData->GetFieldValue(QStringLiteral("RECORD_NO")).toInt();
        const bool isSkipped = skipped.contains(record);
        for (int column = 0; column < FFieldNames.size(); ++column) {
            const QString& name = FFieldNames.at(column);
            const TDataField& field = FTbMemData->field(column);
            // Two columns do not show their raw value: RECORD_NO 0 reads 1, and a null or negative
            // DB_ID, such as -1, reads blank. Qt::UserRole below keeps the unshifted 0.
            QString text = field.asString();
            if (name == QLatin1String("RECORD_NO"))
                text = QString::number(record + 1);
            else if (name == QLatin1String("DB_ID")
                && (field.isNull() || field.value().toInt() < 0))
                text.clear();
            auto* item = new QTableWidgetItem;
            item->setData(Qt::UserRole, record);
            const si::TImportDataErrorsInCell* cell = errors.Cell(name, record);
            if (cell != nullptr) {
                if (cell->HasError())
                    text = QStringLiteral("Error");
                item->setToolTip(cell->GetText());
            }
            item->setText(text);
            QFont font = FTbGrid->font();
            // Skipping wins over the error colours: a skipped row gets grey italics and no red or
            // orange, though an error cell in it still reads "Error" and keeps its tooltip.
            if (isSkipped) {
                font.setItalic(true);
                item->setForeground(SkippedColor());
            } else if (cell != nullptr) {
                font.setBold(true);
                if (cell->HasError()) {
                    item->setBackground(ErrorColor());
                    item->setForeground(Qt::white);
                } else {
                    item->setBackground(WarningColor());
                }
            }
            item->setFont(font);
            FTbGrid->setItem(row, column, item);
        }
    }
}

// The search follows the model's order, fields as FieldNames() lists them and then the records of
// each field, so the cell it finds need not be the topmost one in the grid.
bool TFrameImportPreview::FindError()
{
    const si::TImportDataErrors& errors = FImporter->ModelImportData()->DataErrors();
    for (const QString& field : errors.FieldNames()) {
        const int column = ColumnOf(field);
        if (column < 0)
            continue;
        for (int record : errors.Rows(field)) {
            const si::TImportDataErrorsInCell* cell = errors.Cell(field, record);
            if (cell == nullptr || !cell->HasError())
                continue;
            // Column 0 is enough for the match, since FillRows puts the record number on every
            // item of a row. A record without a grid row ends this loop with no hit, and the
            // search goes on with the next record.
            for (int row = 0; row < FTbGrid->rowCount(); ++row) {
                QTableWidgetItem* item = FTbGrid->item(row, 0);
                if (item == nullptr || item->data(Qt::UserRole).toInt() != record)
                    continue;
                FTbGrid->clearSelection();
                FTbGrid->setCurrentCell(row, column);
                FTbGrid->setFocus();
                return true;
            }
        }
    }
    return false;
}

}  // namespace tb
