#pragma once
#include "../gui/Gui.h"
#include "mid/Mid.h"
#include <QWidget>
