#pragma once
#include <QString>
#include <QtCore/QObject>
#include <QtSql>
#include <vector>
