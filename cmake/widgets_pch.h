// The Qt Widgets and Qt Gui headers the desktop libraries use most, on top of
// the shared precompiled header; compiled once for controls and gui.
#pragma once
#include "pch.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
