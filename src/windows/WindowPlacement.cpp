/*
 * Looks up the full and the panel-free rectangle of a window's screen, with a fixed 800 by 600
 * area when there is no screen at all.
 */
#include "windows/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zelbrin {

ScreenArea ScreenAreaOf(const QWidget* window) {
  QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)};
  return {screen->geometry(), screen->availableGeometry()};
}

}  // namespace zelbrin
