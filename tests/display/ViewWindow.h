#pragma once
// A window with the two track view columns, as the main window lays them out.
#include <QWidget>
#include <memory>

#include "display/SizeablePanels.h"
#include "engine/Transport.h"

namespace zelbrin::test {

struct ViewWindow {
  /// Columns of infoWidth and clipWidth pixels, tall enough for 20 rows; shown (offscreen). With
  /// an engine, the solo and mute buttons play through a transport of it.
  explicit ViewWindow(int infoWidth = 280, int clipWidth = 600, TMidiEngine* engine = nullptr);
  std::unique_ptr<Transport> transport;
  std::unique_ptr<QWidget> window;
  QWidget* infoColumn = nullptr;
  QWidget* clipColumn = nullptr;
  TTrackManagerPanel* manager = nullptr;
  bool exposed = false;
};

}  // namespace zelbrin::test
