#pragma once
#include "low/Low.h"
#include <QPainter>
#include <QtWidgets/QWidget>
