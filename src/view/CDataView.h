#pragma once
// The window inside each document window: one settings pair, the bytes last read under it, the
// values or image made from them, and the offscreen image the renderers draw into. Reads on
// request, converts, paints 1D as a graph, 2D as a zoomable scrollable image, TEXT as a hex grid.
//
// Public contract used by the shell (the implementation may add members, not change these):

#include <QAbstractScrollArea>

#include "model/Settings.h"

class CDataView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CDataView(QWidget* parent = nullptr);
  ~CDataView() override;

  // Takes both settings, reads ReadSize() bytes and, if the read went ahead, converts and
  // repaints at once. A read size of 0 or less keeps the new settings and changes nothing else.
  void ReadAndShow(SourceSettingPtr source, DataSettingPtr data);
  // Takes both settings and re-interprets the bytes already held; repaints at once.
  void Reprocess(SourceSettingPtr source, DataSettingPtr data);

  void ZoomIn();     // zoom x 2
  void ZoomOut();    // zoom x 0.5
  void ZoomReset();  // zoom 1
  void SetZoom(double requested);
  double Zoom() const;

  // Puts the last decoded 2D image on the clipboard; does nothing when none was decoded.
  void CopyImageToClipboard();

  const SourceSettingPtr& Source() const;
  const DataSettingPtr& Data() const;
};
