/*
 * Builds the thumbnail step: thumbnail size with a square lock, frame and shadow effects,
 * description flags, JPEG quality and the limits for large pictures. Most controls write straight
 * into context_.options as they change. The large-picture limits instead go to the store at once
 * and reach the options only in LeaveCheck or LoadStartupSetting. The kDescriptionBoxes table
 * drives the description boxes in connecting, showing and loading alike. UpdateThumbPreview
 * redraws a scaled sample thumbnail after every size or effect change, and loading_ keeps the
 * store writes quiet while stored values are read back.
 */
#include "app/steps/Step3Page.h"

#include <QApplication>
#include <algorithm>

#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/BuddyNames.h"
#include "gallery/FirstRunOptions.h"
#include "gallery/GallerySet.h"
#include "imaging/Colors.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "ui_Step3Page.h"

namespace zelvora {
namespace {

// The description boxes and the show flag each one sets.
struct TDescriptionBox {
  // A pointer to member, so one table entry can reach its box inside whichever Ui object ui_
  // holds.
  QCheckBox* Ui::Step3Page::*box;
  std::uint8_t flag;
  // The store value name that LoadStartupSetting reads for this box at step 10.
  const char* setting;
};

constexpr TDescriptionBox kDescriptionBoxes[] = {
    {&Ui::Step3Page::FileSizeCheckBox, Show_FileSize, "Thumb_DescribeFileSize"},
    {&Ui::Step3Page::FileNameCheckBox, Show_ImageName, "Thumb_DescribeFileName"},
    {&Ui::Step3Page::FileDateCheckBox, Show_FileTime, "Thumb_DescribeFileDate"},
    {&Ui::Step3Page::CommentCheckBox, Show_ImageComment, "Thumb_DescribeComment"},
    {&Ui::Step3Page::DimensionsCheckBox, Show_ImageSides, "Thumb_DescribeDimensions"},
};

// The hex "#rrggbb" form that QColor::name gives, ready to drop into a style sheet.
QString ColorName(TColor color) { return ToQColor(color).name(); }

}  // namespace

TStep3Page::TStep3Page(TWizardContext& context, QWidget* parent)
    : TStepPage(context, parent), ui_(std::make_unique<Ui::Step3Page>()) {
  ui_->setupUi(this);
  NameBuddiesAfterLabels(this);
  // The first-run limits, shared with zelvora-make (before anything listens).
  ui_->MaxImageWidthSpinEdit1->setValue(kFirstRunImageMaxWidth);
  ui_->MaxImageHeightSpinEdit1->setValue(kFirstRunImageMaxHeight);
  ui_->JPEGQualitySpinEdit->setValue(kFirstRunJPEGQuality);
  // Connected only after the first-run values are set, so those setValue calls neither write to
  // the store nor touch the options.
  ConnectControls();
  // The outer panel stands for the room a thumbnail may take: make it show.
  ui_->MainSizePanel->setBackgroundRole(QPalette::Base);
  ui_->MainSizePanel->setAutoFillBackground(true);
  // The bar follows the shadow box from the start; OnShadowToggled keeps it that way afterwards.
  ui_->ThumbShadowTrackBar->setEnabled(ui_->ShadowCheckBox->isChecked());
  ShowShadowValue();
  UpdateThumbPreview();
}

TStep3Page::~TStep3Page() = default;

void TStep3Page::ConnectControls() {
  Ui::Step3Page& ui = *ui_;
  connect(ui.ThumbWidthSpinEdit, &QSpinBox::valueChanged, this, &TStep3Page::OnWidthChanged);
  connect(ui.ThumbHeightSpinEdit, &QSpinBox::valueChanged, this, &TStep3Page::OnHeightChanged);
  // Turning the lock on copies the width into the height; turning it off leaves both sides as they
  // are.
  connect(ui.SquareThumbCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    if (on) ui_->ThumbHeightSpinEdit->setValue(ui_->ThumbWidthSpinEdit->value());
  });
  connect(ui.ThumbFrameCheckBox, &QCheckBox::toggled, this, [this] { UpdateThumbPreview(); });
  connect(ui.ShadowCheckBox, &QCheckBox::toggled, this, &TStep3Page::OnShadowToggled);
  connect(ui.ThumbShadowTrackBar, &QSlider::valueChanged, this,
          &TStep3Page::OnShadowValueChanged);
  // One quality value serves both the thumbnails and the full pictures.
  connect(ui.JPEGQualitySpinEdit, &QSpinBox::valueChanged, this, [this](int quality) {
    context_.options.Thumb_JPEGQuality = quality;
    context_.options.Image_JPEGQuality = quality;
  });
  for (const TDescriptionBox& entry : kDescriptionBoxes) {
    // The flag is captured by value, so each box sets only its own bit in the description set.
    connect(ui.*entry.box, &QCheckBox::toggled, this, [this, flag = entry.flag](bool on) {
      context_.options.Thumb_Description.Set(flag, on);
    });
  }

  // The limits for large pictures go to the store at once; the option set
  // takes them when the user leaves the step.
  connect(ui.LimitImageSizeCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    ui_->LimitSizePanel->setVisible(on);
    // loading_ keeps LoadStartupSetting from writing back the values it has just read from the
    // store.
    if (!loading_) context_.store.WriteBool(kOptionsKeyPath, "Image_LimitWebPageImageSize", on);
  });
  connect(ui.MaxImageWidthSpinEdit1, &QSpinBox::valueChanged, this, [this](int value) {
    if (!loading_) context_.store.WriteInteger(kOptionsKeyPath, "Image_MaxWidth", value);
  });
  connect(ui.MaxImageHeightSpinEdit1, &QSpinBox::valueChanged, this, [this](int value) {
    if (!loading_) context_.store.WriteInteger(kOptionsKeyPath, "Image_MaxHeight", value);
  });
  connect(ui.ResizeImagesCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    if (!loading_) context_.store.WriteBool(kOptionsKeyPath, "Image_ResizeSrcImages", on);
  });
}

void TStep3Page::OnWidthChanged(int width) {
  // With the lock on the height follows; its own handler then sets the width to the value it
  // already has, which a spin box does not report again, so the pair does not loop.
  if (ui_->SquareThumbCheckBox->isChecked()) ui_->ThumbHeightSpinEdit->setValue(width);
  UpdateThumbPreview();
}

void TStep3Page::OnHeightChanged(int height) {
  if (ui_->SquareThumbCheckBox->isChecked()) ui_->ThumbWidthSpinEdit->setValue(height);
  UpdateThumbPreview();
}

void TStep3Page::OnShadowToggled(bool on) {
  ui_->ThumbShadowTrackBar->setEnabled(on);
  UpdateThumbPreview();
}

// Because a disabled bar skips this handler, ShowOptionSet and LoadStartupSetting call
// ShowShadowValue themselves after setting the bar.
void TStep3Page::OnShadowValueChanged(int value) {
  Q_UNUSED(value);
  // A disabled bar takes no moves.
  if (!ui_->ThumbShadowTrackBar->isEnabled()) return;
  ShowShadowValue();
  UpdateThumbPreview();
}

void TStep3Page::ShowShadowValue() {
  ui_->ShadowValueLabel->setText(QString::number(ui_->ThumbShadowTrackBar->value()));
}

void TStep3Page::SetShadowChecked(bool on) { ui_->ShadowCheckBox->setChecked(on); }

// Sizes the sample thumbnail inside the square preview and styles it for the current shadow and
// frame choices.
void TStep3Page::UpdateThumbPreview() {
  QLabel* thumb = ui_->ThumbSizePanel;
  const int outerWidth = kPreviewSize;
  const int outerHeight = kPreviewSize;
  int w = ui_->ThumbWidthSpinEdit->value();
  int h = ui_->ThumbHeightSpinEdit->value();
  const int m = std::max(w, h);
  // Too big to show at full size: the text gives the real size and both sides shrink by the same
  // factor. With a preview side of 100 and 200 x 100, the factor is 0.5, giving 100 x 50.
  if (m > outerWidth) {
    thumb->setText(QStringLiteral("%1 x %2").arg(w).arg(h));
    w = static_cast<int>(static_cast<double>(outerWidth) / m * w);
    h = static_cast<int>(static_cast<double>(outerWidth) / m * h);
  } else {
    // Fits as it is, so no size text is shown.
    thumb->clear();
  }
  // Centred in the preview; the 100 x 50 example lands at (0, 25), and integer halving drops an
  // odd pixel.
  thumb->setGeometry((outerWidth - w) / 2, (outerHeight - h) / 2, w, h);

  // A style sheet, so the frame stays black whatever colour the caption takes.
  QString fill;
  QString caption;
  if (ui_->ShadowCheckBox->isChecked()) {
    // The lightness is 255 minus the bar value, so a higher density gives a darker grey; the
    // caption takes a contrasting colour so the size text stays readable on it.
    const TColor grey = SetColorLightness(kColorWhite, 255 - ui_->ThumbShadowTrackBar->value());
    fill = ColorName(grey);
    caption = ColorName(ContrastTextColor(grey));
  } else {
    // Without a shadow, the sample takes the application palette's Dark and WindowText colours.
    fill = QApplication::palette().color(QPalette::Dark).name();
    caption = QApplication::palette().color(QPalette::WindowText).name();
  }
  const QString border = ui_->ThumbFrameCheckBox->isChecked() ? QStringLiteral("1px solid black")
                                                              : QStringLiteral("none");
  thumb->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border: %3; }")
                           .arg(fill, caption, border));
}

// Copies the controls into the option set; nothing here can fail, so leaving this step is always
// allowed.
bool TStep3Page::LeaveCheck() {
  TGallerySet& options = context_.options;
  options.Thumb_MaxWidth = ui_->ThumbWidthSpinEdit->value();
  options.Thumb_MaxHeight = ui_->ThumbHeightSpinEdit->value();
  options.Image_LimitWebPageImageSize = ui_->LimitImageSizeCheckBox->isChecked();
  options.Image_MaxWidth = ui_->MaxImageWidthSpinEdit1->value();
  options.Image_MaxHeight = ui_->MaxImageHeightSpinEdit1->value();
  options.Image_ResizeSrcImages = ui_->ResizeImagesCheckBox->isChecked();
  options.Thumb_Effects_Shadow = ui_->ShadowCheckBox->isChecked();
  // With the shadow off, the density already in the options is left as it was.
  if (options.Thumb_Effects_Shadow) {
    options.Thumb_Effects_ShadowDensity = ui_->ThumbShadowTrackBar->value();
  }
  options.Thumb_Effects_ContrastFrame = ui_->ThumbFrameCheckBox->isChecked();
  return true;
}

void TStep3Page::ShowOptionSet(const TGallerySet& options) {
  Ui::Step3Page& ui = *ui_;
  ui.ThumbFrameCheckBox->setChecked(options.Thumb_Effects_ContrastFrame);
  ui.ShadowCheckBox->setChecked(options.Thumb_Effects_Shadow);
  ui.ThumbShadowTrackBar->setValue(options.Thumb_Effects_ShadowDensity);
  ShowShadowValue();
  for (const TDescriptionBox& entry : kDescriptionBoxes) {
    (ui.*entry.box)->setChecked(options.Thumb_Description.Has(entry.flag));
  }
  // Its handler sets both the thumbnail and the picture quality from this one value.
  ui.JPEGQualitySpinEdit->setValue(options.Thumb_JPEGQuality);
  // "Square" would carry the width over to the height: clear it first.
  const int width = options.Thumb_MaxWidth;
  const int height = options.Thumb_MaxHeight;
  ui.SquareThumbCheckBox->setChecked(false);
  ui.ThumbWidthSpinEdit->setValue(width);
  ui.ThumbHeightSpinEdit->setValue(height);
  ui.SquareThumbCheckBox->setChecked(width == height);
  // loading_ is not set here, so these four controls' handlers write to the store whenever the
  // shown value changes.
  ui.LimitImageSizeCheckBox->setChecked(options.Image_LimitWebPageImageSize);
  ui.MaxImageWidthSpinEdit1->setValue(options.Image_MaxWidth);
  ui.MaxImageHeightSpinEdit1->setValue(options.Image_MaxHeight);
  ui.ResizeImagesCheckBox->setChecked(options.Image_ResizeSrcImages);
  UpdateThumbPreview();
}

void TStep3Page::LoadStartupSetting(int step) {
  Ui::Step3Page& ui = *ui_;
  TUsefulRegistry& store = context_.store;
  TGallerySet& options = context_.options;
  // Raised for the whole load so the large-picture handlers stay quiet. Each read falls back to
  // what the control shows now when the store has no value.
  loading_ = true;
  // Step 10 reads the thumbnail settings and step 12 the large-picture limits; any other step
  // changes nothing.
  if (step == 10) {
    ui.ThumbFrameCheckBox->setChecked(
        store.ReadBool(kOptionsKeyPath, "Thumb_Frame", ui.ThumbFrameCheckBox->isChecked()));
    ui.ShadowCheckBox->setChecked(
        store.ReadBool(kOptionsKeyPath, "Thumb_Shadow", ui.ShadowCheckBox->isChecked()));
    // The controls keep a stored value inside their ranges; the options
    // take what the controls show.
    ui.ThumbShadowTrackBar->setValue(
        store.ReadInteger(kOptionsKeyPath, "Thumb_ShadowValue", ui.ThumbShadowTrackBar->value()));
    ShowShadowValue();
    ui.JPEGQualitySpinEdit->setValue(store.ReadInteger(kOptionsKeyPath, "Thumb_JPEGQualityValue",
                                                       ui.JPEGQualitySpinEdit->value()));
    for (const TDescriptionBox& entry : kDescriptionBoxes) {
      (ui.*entry.box)->setChecked(
          store.ReadBool(kOptionsKeyPath, entry.setting, (ui.*entry.box)->isChecked()));
      // The option flag is set by hand because toggled does not fire when the stored value matches
      // the box's current state.
      options.Thumb_Description.Set(entry.flag, (ui.*entry.box)->isChecked());
    }
    // Copied explicitly for the same reason: a control whose value does not change sends no
    // signal.
    options.Thumb_Effects_ContrastFrame = ui.ThumbFrameCheckBox->isChecked();
    options.Thumb_Effects_Shadow = ui.ShadowCheckBox->isChecked();
    options.Thumb_Effects_ShadowDensity = ui.ThumbShadowTrackBar->value();
    options.Thumb_JPEGQuality = ui.JPEGQualitySpinEdit->value();
    options.Image_JPEGQuality = ui.JPEGQualitySpinEdit->value();
    UpdateThumbPreview();
  } else if (step == 12) {
    ui.LimitImageSizeCheckBox->setChecked(store.ReadBool(
        kOptionsKeyPath, "Image_LimitWebPageImageSize", ui.LimitImageSizeCheckBox->isChecked()));
    ui.MaxImageWidthSpinEdit1->setValue(
        store.ReadInteger(kOptionsKeyPath, "Image_MaxWidth", ui.MaxImageWidthSpinEdit1->value()));
    ui.MaxImageHeightSpinEdit1->setValue(store.ReadInteger(kOptionsKeyPath, "Image_MaxHeight",
                                                           ui.MaxImageHeightSpinEdit1->value()));
    ui.ResizeImagesCheckBox->setChecked(store.ReadBool(kOptionsKeyPath, "Image_ResizeSrcImages",
                                                       ui.ResizeImagesCheckBox->isChecked()));
    // The store handlers are quiet during loading, so the options take these values here.
    options.Image_LimitWebPageImageSize = ui.LimitImageSizeCheckBox->isChecked();
    options.Image_MaxWidth = ui.MaxImageWidthSpinEdit1->value();
    options.Image_MaxHeight = ui.MaxImageHeightSpinEdit1->value();
    options.Image_ResizeSrcImages = ui.ResizeImagesCheckBox->isChecked();
  }
  loading_ = false;
}

}  // namespace zelvora
