#pragma once
// Builds the shipped database file from the schema registry and the content
// files of data/. The program itself never creates tables.
#include <QString>

#include "platform/db/connection.h"

namespace quilbo::dbfile {

// Creates every table of the registry on an open, empty database.
void CreateSchema(db::Connection& c);

// Loads one tab-separated content file into a table of the registry. The
// first line names the columns; amount and rate columns are decimal texts.
// Returns the number of rows loaded.
int LoadContentFile(db::Connection& c, const QString& table, const QString& tsvPath);

// Stores one report definition, the JSON text of data/reports/<name>.json,
// under its name, replacing one of the same name. The text is stored as
// given: the report layer checks it when it reads it.
void StoreReportDefinition(db::Connection& c, const QString& name, const QByteArray& json);

// Writes a complete database file at outputPath (replacing any file there)
// from the registry and the content folder. Throws Failure on failure;
// the file appears only when it is complete.
void BuildDatabaseFile(const QString& outputPath, const QString& dataFolder);

}  // namespace quilbo::dbfile
