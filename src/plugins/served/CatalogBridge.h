#pragma once
// The catalogue bridge served to add-ons: the products to enrich (with extra
// columns the add-on asks to have on the product table), the write-back of
// what it found (names, descriptions, manufacturer, pictures, product
// columns) and product features as product attributes; beside it the
// scheduler support, which creates a scheduled task for one of the add-on's
// tasks through the add-task dialog.
//
// The write-back runs about a second after the add-on handed its packet in,
// on the main thread, through the product edit model with a progress window
// (when the program has windows). A pending write-back is never lost: the
// add-ons' unloading (the task program's end, the program's close) runs it
// at once (FinishPendingCatalogWriteBacks). Its pictures go through the
// program's transfer queue; a run without one (the task program) puts each
// on the image server of the profile it is connected to before the product
// is written (CatalogBridgePictures.h).
//
// Main thread.

#include <QtCore/QString>

namespace tb {

// The column type an add-on's definition gives for a new product column:
// the normalised type when the definition is one of the allowed forms
// (VARCHAR(n) up to 255, INT, BIGINT, DECIMAL(p,s), TEXT, then NULL or NOT
// NULL and a literal DEFAULT), alone or after "ALTER TABLE %s ADD `AName`";
// empty when it is none of them.
QString AllowedCatalogColumnType(const QString& AName, const QString& ADefinition);

// Whether AFile may be published as a product picture: a regular file of
// this user's, below the data folder or the temporary folder, that reads as
// a picture the shop shows. False with the reason in AWhy.
bool IsPublishableCatalogPicture(const QString& AFile, QString& AWhy);

// Runs every write-back still waiting for its turn now; the number run.
int FinishPendingCatalogWriteBacks();
// Write-backs waiting for their turn.
int PendingCatalogWriteBackCount();

}  // namespace tb
