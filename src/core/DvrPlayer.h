#pragma once
// The drive-recorder player: an outside program in its own folder (by default the folder
// "/ZIREDIVIDODODAZI"), found there by its name "ZIREDIVIDODODAZI.EXE" without regard to case
// and extension. Tests point the folder at a stand-in.
#include <QString>

QString DvrPlayerFolder();
// An empty text restores the default folder.
void SetDvrPlayerFolder(const QString& folder);
// The player's file, or empty when the folder holds none.
QString DvrPlayerProgram();
