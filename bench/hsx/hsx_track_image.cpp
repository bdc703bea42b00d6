// hsx_track_image FILE.hsx OUT.png [WIDTHxHEIGHT]: draws the survey-track
// picture of an HSX file as the analyzer's "Save image…" does (twice the
// pixels of the given size, default 760x480), through the plain painting
// function. Makes the documentation's picture.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <string>

#include "hsx_analyzer.h"
#include "shell/startup.h"
#include "widgets/figure.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hsx_track_image FILE.hsx OUT.png [WIDTHxHEIGHT]\n");
    return 64;
  }
  int width = 760, height = 480;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) return 64;
  corvalen::prepare_headless_environment();
  QGuiApplication app(argc, argv);
  corvalen::install_font_substitutions();
  const auto analysis = corvalen::hsx_analyzer::analyze_hsx(argv[1]);
  if (!analysis.track) {
    std::fprintf(stderr, "hsx_track_image: %s has no positions\n", argv[1]);
    return 1;
  }
  QImage image(QSize(width, height) * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  const int dots_per_metre = static_cast<int>(std::lround(2.0 * corvalen::figure::kDpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(QColor(corvalen::figure::kBackground));
  {
    QPainter painter(&image);
    corvalen::hsx_analyzer::paint_hsx_track(painter, QRectF(0, 0, width, height), *analysis.track);
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "hsx_track_image: could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
