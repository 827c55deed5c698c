#pragma once
// The master page's buttons "出力" (CSV export), "取込" (CSV or GIS point import) and, while
// the list holds the rows of a CSV file, "更新" (replacement of the master by them). Every
// question and message goes through the dialog service; the page is reached through MasterPage.
class MasterPage;

// "出力": save dialog, overwrite question, the file, and the offer to open it.
void ExportMasterCsv(MasterPage& page);
// "取込": open dialog; GIS point files on the place master are imported at once; any other
// file is read and checked, and its rows replace the list (marked 1, replacement mode on).
void ImportMasterCsv(MasterPage& page);
// "更新" while page.CsvPending(): confirmation, the replacement in one transaction, its
// message, and the list loaded again. A failure leaves the list and its marks as they were.
void SaveMasterCsvReplacement(MasterPage& page);
