#include "app/steps/Step2Page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>

#include "app/ComboItems.h"
#include "app/Dialogs.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/BuddyNames.h"
#include "controls/BorderedPanel.h"
#include "gallery/FirstRunOptions.h"
#include "gallery/GallerySet.h"
#include "imaging/ImageLoader.h"
#include "imaging/Preview.h"
#include "settings/History.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "texts/InterfaceTexts.h"
#include "texts/StepTexts.h"
#include "ui_Step2Page.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

// The home-link entry that means "no home link", in any letter case. The
// options and the history keep "<none>"; the box says it in the language
// shown.
constexpr const char* kNoHomeLink = "<none>";
std::string NoHomeLinkWord() { return InterfaceText(TextId::NoHomeLinkChoice); }
// Trims and lower-cases before comparing, so " <NONE> " and the translated word in any case both
// count.
bool IsNoHomeLink(const std::string& text) {
  const std::string lower = LowerCase(Trim(text));
  return lower == kNoHomeLink || lower == LowerCase(NoHomeLinkWord());
}
std::string StoredHomeLink(const QString& shown) {
  const std::string text = ToBytes(shown);
  return IsNoHomeLink(text) ? std::string(kNoHomeLink) : text;
}
QString ShownHomeLink(const std::string& link) {
  return ToQString(IsNoHomeLink(link) ? NoHomeLinkWord() : link);
}
// Every item of the box in stored form, in the box's order.
TStringList StoredHomeLinks(const QComboBox* box) {
  TStringList items;
  for (int i = 0; i < box->count(); ++i) items.push_back(StoredHomeLink(box->itemText(i)));
  return items;
}

// Index i names the same colour here, in kLinkColorSettings and in the swatch and check-box tables
// of LinkSwatch and LinkCheckBox.
constexpr TColor TGallerySet::*kLinkColorMembers[TStep2Page::kLinkColorCount] = {
    &TGallerySet::HTMLPage_TextColor, &TGallerySet::HTMLPage_LinkColor,
    &TGallerySet::HTMLPage_VisitedLinkColor, &TGallerySet::HTMLPage_ActiveLinkColor,
    &TGallerySet::HTMLPage_DisabledLinkColor};
constexpr const char* kLinkColorSettings[TStep2Page::kLinkColorCount] = {
    "HTMLPage_TextColor", "HTMLPage_LinkColor", "HTMLPage_VisitedLinkColor",
    "HTMLPage_ActiveLinkColor", "HTMLPage_DisabledLinkColor"};

// The page style as the settings store keeps it: "classic" or "modern".
constexpr const char* kPageStyleSetting = "GalPage_PageStyle";

// The background picker offers GIF and JPEG pictures, or all files.
const QString kBackgroundFilter =
    QStringLiteral("Background Images (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg|All Files (*.*)|*.*");

// An unknown setting name returns the fallback, or an empty value, without reading the store. A
// known one is read with the fallback, or with the definition's default when no fallback is given.
TSettingValue ReadNamed(TUsefulRegistry& store, std::string_view name,
                        const TSettingValue* fallback = nullptr) {
  const TSettingDef* def = FindSetting(name);
  if (!def) return fallback ? *fallback : TSettingValue{};
  return ReadSetting(store, *def, fallback ? *fallback : DefaultSettingValue(*def));
}

// Only the number field is set; the others keep their defaults.
TSettingValue Number(std::int64_t number) {
  TSettingValue value;
  value.number = number;
  return value;
}


}  // namespace

// The home link is written into the options directly because setEditText runs before the
// editTextChanged connection exists.
TStep2Page::TStep2Page(TWizardContext& context, QWidget* parent)
    : TStepPage(context, parent), ui_(std::make_unique<Ui::Step2Page>()) {
  ui_->setupUi(this);
  NameBuddiesAfterLabels(this);

  // No such setting definition gives an empty list.
  const TSettingDef* homeItems = FindSetting("NavigHomeURLList");
  // Remembered so that ShowNoHomeLinkWord can find this word after the language changes.
  noHomeLinkShown_ = ToQString(NoHomeLinkWord());
  SetHomeLinkItems(homeItems ? homeItems->list : TStringList{});
  ui_->HomeLinkComboBox->setEditText(ShownHomeLink(std::string(kFirstRunHomeURL)));
  context_.options.Navig_HomeURL = std::string(kFirstRunHomeURL);
  connect(ui_->HomeLinkComboBox, &QComboBox::editTextChanged, this,
          [this](const QString& text) { context_.options.Navig_HomeURL = StoredHomeLink(text); });
  KeepCurrentItemAtText(ui_->HomeLinkComboBox);
  connect(ui_->HomeLinkComboBox, &QComboBox::activated, this, &TStep2Page::OnHomeLinkActivated);

  connect(ui_->NavigationTopCheckBox, &QCheckBox::toggled, this,
          [this](bool on) { context_.options.Navig_PageTop = on; });
  connect(ui_->NavigationBottomCheckBox, &QCheckBox::toggled, this,
          [this](bool on) { context_.options.Navig_PageBottom = on; });
  connect(ui_->FramesCheckBox, &QCheckBox::toggled, this,
          [this](bool on) { context_.options.Framed_ThumbTablePage = on; });
  ShowPageStyleNames();
  connect(ui_->PageStyleComboBox, &QComboBox::activated, this, &TStep2Page::OnPageStyleActivated);

  // The backdrop of the link swatches and the preview frame show the
  // background colour; the swatches paint their own bevels.
  for (TBorderedPanel* panel : {ui_->BGColorPanel, ui_->BackgroundImagePanel}) {
    panel->SetBevelOuter(TBevelCut::Lowered);
  }
  ui_->LinkColorsBackdrop->SetBevelOuter(TBevelCut::None);
  // ShowBackgroundImage and ShowOptionSet find this label again by child lookup.
  auto* previewLayout = new QHBoxLayout(ui_->BackgroundImagePanel);
  previewLayout->setContentsMargins(2, 2, 2, 2);
  auto* preview = new QLabel(ui_->BackgroundImagePanel);
  preview->setObjectName(QStringLiteral("BackgroundImagePreview"));
  preview->setAlignment(Qt::AlignCenter);
  previewLayout->addWidget(preview);

  for (int i = 0; i < kLinkColorCount; ++i) {
    TBorderedPanel* swatch = LinkSwatch(i);
    swatch->SetBorderWidth(1);
    swatch->SetBorderColor(QColor(128, 128, 128));
    swatch->SetBevelOuter(TBevelCut::None);
    swatch->SetActsAsButton(true);
    WireSwatchFeedback(swatch);
    connect(swatch, &TBorderedPanel::Clicked, this, [this, i] { OnLinkSwatchClick(i); });
    connect(LinkCheckBox(i), &QCheckBox::clicked, this,
            [this, i](bool checked) { OnLinkCheckBoxClick(i, checked); });
  }

  connect(ui_->BGColorChangeButton, &QPushButton::clicked, this, &TStep2Page::OnBGColorChangeClick);
  connect(ui_->BackgroundImageChangeButton, &QPushButton::clicked, this,
          &TStep2Page::OnBackgroundImageChangeClick);
  connect(ui_->BackgroundImageCheckBox, &QCheckBox::toggled, this,
          &TStep2Page::OnBackgroundImageClick);
  WireMoreButton();

  // With no picture loaded yet, this only paints the colours and sets the five check boxes from
  // the current options.
  PaintBackground();
}

TStep2Page::~TStep2Page() = default;

QComboBox* TStep2Page::HomeLinkBox() const { return ui_->HomeLinkComboBox; }
QComboBox* TStep2Page::PageStyleBox() const { return ui_->PageStyleComboBox; }
TBorderedPanel* TStep2Page::BackgroundSwatch() const { return ui_->BGColorPanel; }
TBorderedPanel* TStep2Page::MoreButton() const { return ui_->Step2MoreButton; }
bool TStep2Page::BackgroundImageChecked() const { return ui_->BackgroundImageCheckBox->isChecked(); }

// Returns nullptr outside 0..kLinkColorCount-1; PaintLinkSwatch uses the result without a check.
TBorderedPanel* TStep2Page::LinkSwatch(int index) const {
  TBorderedPanel* swatches[kLinkColorCount] = {ui_->TextColorPanel, ui_->LinkColorPanel,
                                               ui_->VisitedLinkColorPanel,
                                               ui_->ActiveLinkColorPanel,
                                               ui_->DisabledLinkColorPanel};
  return index >= 0 && index < kLinkColorCount ? swatches[index] : nullptr;
}

QCheckBox* TStep2Page::LinkCheckBox(int index) const {
  QCheckBox* boxes[kLinkColorCount] = {ui_->TextColorCheckBox, ui_->LinkColorCheckBox,
                                       ui_->VisitedLinkColorCheckBox,
                                       ui_->ActiveLinkColorCheckBox,
                                       ui_->DisabledLinkColorCheckBox};
  return index >= 0 && index < kLinkColorCount ? boxes[index] : nullptr;
}

// Indexes the member table unchecked, so index must be in range. The reference writes straight
// into the shared options.
TColor& TStep2Page::LinkColor(int index) const { return context_.options.*kLinkColorMembers[index]; }

// Gives a hover and press look: raised on enter, lowered with a 1-pixel bevel while pressed, flat
// otherwise.
void TStep2Page::WireSwatchFeedback(TBorderedPanel* swatch) {
  connect(swatch, &TBorderedPanel::MouseEnter, swatch,
          [swatch] { swatch->SetBevelOuter(TBevelCut::Raised); });
  connect(swatch, &TBorderedPanel::MouseLeave, swatch,
          [swatch] { swatch->SetBevelOuter(TBevelCut::None); });
  connect(swatch, &TBorderedPanel::MousePressed, swatch, [swatch] {
    swatch->SetBevelWidth(1);
    swatch->SetBevelOuter(TBevelCut::Lowered);
  });
  connect(swatch, &TBorderedPanel::MouseReleased, swatch,
          [swatch](bool) { swatch->SetBevelOuter(TBevelCut::None); });
}

// Hovering swaps the lowered bevel for a 1-pixel black border. A click is passed on as
// AdvancedRequested.
void TStep2Page::WireMoreButton() {
  TBorderedPanel* more = ui_->Step2MoreButton;
  more->SetCaption(QStringLiteral(" Advanced..."));
  more->SetBevelOuter(TBevelCut::Lowered);
  more->SetBevelInner(TBevelCut::Raised);
  more->SetBorderColor(QColor(0, 0, 0));
  more->SetActsAsButton(true);
  connect(more, &TBorderedPanel::MouseEnter, more, [more] {
    more->SetBorderWidth(1);
    more->SetBevelOuter(TBevelCut::None);
  });
  connect(more, &TBorderedPanel::MouseLeave, more, [more] {
    more->SetBorderWidth(0);
    more->SetBevelOuter(TBevelCut::Lowered);
  });
  connect(more, &TBorderedPanel::MousePressed, more,
          [more] { more->SetBevelInner(TBevelCut::None); });
  connect(more, &TBorderedPanel::MouseReleased, more,
          [more](bool) { more->SetBevelInner(TBevelCut::Raised); });
  connect(more, &TBorderedPanel::Clicked, this, &TStep2Page::AdvancedRequested);
}

// A colour marked as default shows the page background with a caption and a text colour that
// contrasts with it. The check box is set from the colour; setChecked does not emit clicked, so
// OnLinkCheckBoxClick does not run again.
void TStep2Page::PaintLinkSwatch(int index) {
  const TColor color = LinkColor(index);
  TBorderedPanel* swatch = LinkSwatch(index);
  // A colour the user left to the browser shows the page background with a word.
  if (IsDefaultColor(color)) {
    swatch->SetColor(ToQColor(context_.options.HTMLPage_BGColor));
    swatch->SetCaption(ToQString(InterfaceText(TextId::DefaultColorWord)));
    QPalette text = swatch->palette();
    text.setColor(QPalette::WindowText, ToQColor(ContrastTextColor(context_.options.HTMLPage_BGColor)));
    swatch->setPalette(text);
  } else {
    swatch->SetColor(ToQColor(color));
    swatch->SetCaption(QString());
  }
  LinkCheckBox(index)->setChecked(!IsDefaultColor(color));
}

void TStep2Page::RepaintLinkSwatches() {
  for (int i = 0; i < kLinkColorCount; ++i) PaintLinkSwatch(i);
}

// Swatches of default colours show the background colour, and the fitted preview is filled with
// it, so both are redone whenever it changes.
void TStep2Page::PaintBackground() {
  const QColor background = ToQColor(context_.options.HTMLPage_BGColor);
  ui_->BGColorPanel->SetColor(background);
  ui_->BackgroundImagePanel->SetColor(background);
  ui_->LinkColorsBackdrop->SetColor(background);
  for (int i = 0; i < kLinkColorCount; ++i) PaintLinkSwatch(i);
  if (!backgroundImage_.isNull()) ShowBackgroundImage(backgroundImagePath_);
}

// Checking clears kDefaultColorMark and keeps the RGB part; unchecking passes the colour through
// WithDefaultMark.
void TStep2Page::OnLinkCheckBoxClick(int index, bool checked) {
  TColor& color = LinkColor(index);
  color = checked ? (color & ~kDefaultColorMark) : WithDefaultMark(color);
  PaintLinkSwatch(index);
}

void TStep2Page::OnLinkSwatchClick(int index) {
  TColor& color = LinkColor(index);
  // The dialog opens at the RGB part, so a colour marked as default starts at its plain colour.
  // Cancelling leaves the option unchanged.
  std::optional<QColor> chosen = context_.dialogs.ChooseColor(this, ToQColor(ColorRGB(color)));
  if (!chosen) return;
  color = FromQColor(*chosen);
  PaintLinkSwatch(index);
}

void TStep2Page::OnBGColorChangeClick() {
  std::optional<QColor> chosen =
      context_.dialogs.ChooseColor(this, ToQColor(ColorRGB(context_.options.HTMLPage_BGColor)));
  if (!chosen) return;
  context_.options.HTMLPage_BGColor = FromQColor(*chosen);
  PaintBackground();
}

// The picker opens at the current picture's folder and name. An empty result means cancel, and
// nothing changes.
void TStep2Page::OnBackgroundImageChangeClick() {
  TFileRequest request;
  request.filter = kBackgroundFilter;
  request.folder = ToQString(FilePathOf(backgroundImagePath_));
  request.fileName = ToQString(FileNameOf(backgroundImagePath_));
  const QString chosen = context_.dialogs.OpenFile(this, request);
  if (chosen.isEmpty()) return;
  backgroundImagePath_ = ToBytes(chosen);
  ShowBackgroundImage(backgroundImagePath_);
  // setChecked(true) on a box that is already checked emits no toggled, so the handler is called
  // directly to store the new path. Otherwise the toggled signal runs it.
  if (ui_->BackgroundImageCheckBox->isChecked()) {
    OnBackgroundImageClick();  // the click handling runs even when already checked
  } else {
    ui_->BackgroundImageCheckBox->setChecked(true);
  }
}

// The store gets the path only when the box is checked and the file exists, and an empty string
// otherwise. The frame is told the check state, not whether the file is usable.
void TStep2Page::OnBackgroundImageClick() {
  const bool on = ui_->BackgroundImageCheckBox->isChecked();
  const bool usable = on && FileExists(backgroundImagePath_);
  context_.store.WriteString(kOptionsKeyPath, "HTMLPage_Background",
                             usable ? backgroundImagePath_ : std::string());
  // A picture behind the page makes the thumbnail shadow look wrong.
  context_.frame.BackgroundImageChanged(on);
}

// The box is at least 16 by 16 so that a label not laid out yet still gets a picture. On a load or
// fit failure it returns false and the previous preview stays.
bool TStep2Page::ShowBackgroundImage(const std::string& path) {
  QLabel* preview = ui_->BackgroundImagePanel->findChild<QLabel*>(QStringLiteral("BackgroundImagePreview"));
  const QSize box = preview->size().expandedTo(QSize(16, 16));
  std::unique_ptr<Bitmap> bitmap = LoadImageFile(path);
  if (!bitmap) return false;
  std::unique_ptr<Bitmap> fitted = FitImageForPreview(
      bitmap.get(), box.width(), box.height(), ColorRGB(context_.options.HTMLPage_BGColor),
      kPreviewFast);
  if (!fitted) return false;
  // The fitted rows are read as 3-byte BGR pixels with the bitmap's stride. copy() is needed
  // because the wrapping QImage does not own the buffer, which is freed on return.
  backgroundImage_ = QImage(fitted->Row(0), fitted->Width(), fitted->Height(),
                            static_cast<qsizetype>(fitted->Stride()), QImage::Format_BGR888)
                         .copy();
  preview->setPixmap(QPixmap::fromImage(backgroundImage_));
  return true;
}

void TStep2Page::OnHomeLinkActivated(int index) {
  QComboBox* box = ui_->HomeLinkComboBox;
  if (index <= 0 || index >= box->count()) return;
  const QString text = box->itemText(index);
  const QSignalBlocker blocker(box);
  box->removeItem(index);
  // A chosen link heads the history, behind "<none>".
  const int top = IsNoHomeLink(ToBytes(box->itemText(0))) && !IsNoHomeLink(ToBytes(text)) ? 1 : 0;
  box->insertItem(top, text);
  box->setCurrentIndex(top);
  context_.options.Navig_HomeURL = StoredHomeLink(text);
}

void TStep2Page::SetHomeLinkItems(TStringList items) {
  // "<none>" stays the first choice, wherever an older history put it.
  const auto none = std::find_if(items.begin(), items.end(), IsNoHomeLink);
  if (none != items.end()) std::rotate(items.begin(), none, none + 1);
  for (std::string& item : items)
    if (IsNoHomeLink(item)) item = NoHomeLinkWord();
  SetItems(ui_->HomeLinkComboBox, items);
}

void TStep2Page::ShowNoHomeLinkWord() {
  // The word of the language shown before is still in the box.
  QComboBox* box = ui_->HomeLinkComboBox;
  const QString word = ToQString(NoHomeLinkWord());
  const QSignalBlocker quiet(box);
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(noHomeLinkShown_, Qt::CaseInsensitive) == 0) box->setItemText(i, word);
  if (box->currentText().trimmed().compare(noHomeLinkShown_, Qt::CaseInsensitive) == 0)
    box->setEditText(word);
  noHomeLinkShown_ = word;
}

// Item i of the drop-down is the style with that value.
void TStep2Page::ShowPageStyleNames() {
  ShowChoiceNames(ui_->PageStyleComboBox, {TextId::PageStyleClassic, TextId::PageStyleModern});
}

// Index 1 is modern and anything else is classic. The choice goes to the store at once, by its
// name.
void TStep2Page::OnPageStyleActivated(int index) {
  const TPageStyle style = index == 1 ? TPageStyle::Modern : TPageStyle::Classic;
  context_.options.PageStyle = style;
  context_.store.WriteString(kOptionsKeyPath, kPageStyleSetting, std::string(PageStyleName(style)));
}

bool TStep2Page::LeaveCheck() {
  // When the frame's current step is past 2, nothing is taken from the page.
  if (context_.frame.CurrentStep() > 2) return true;
  // The grid size reaches the options only here; the spin boxes have no connections.
  context_.options.ThumbTableRowCount = ui_->ThumbVNumSpinEdit->value();
  context_.options.ThumbTableColumnCount = ui_->ThumbHNumSpinEdit->value();
  TStringList items = StoredHomeLinks(ui_->HomeLinkComboBox);
  if (AddToHistory(items, StoredHomeLink(ui_->HomeLinkComboBox->currentText()), HistoryLimit()) >= 0) {
    SetHomeLinkItems(items);
  }
  return true;
}

// Setting the check boxes runs their toggled lambdas, which write the same values back. A change
// to the background box runs OnBackgroundImageClick, which writes the store and tells the frame.
void TStep2Page::ShowOptionSet(const TGallerySet& options) {
  ui_->NavigationTopCheckBox->setChecked(options.Navig_PageTop);
  ui_->NavigationBottomCheckBox->setChecked(options.Navig_PageBottom);
  ui_->HomeLinkComboBox->setEditText(ShownHomeLink(options.Navig_HomeURL));
  ui_->FramesCheckBox->setChecked(options.Framed_ThumbTablePage);
  ui_->PageStyleComboBox->setCurrentIndex(options.PageStyle == TPageStyle::Modern ? 1 : 0);
  context_.options.PageStyle = options.PageStyle;
  ui_->ThumbVNumSpinEdit->setValue(options.ThumbTableRowCount);
  ui_->ThumbHNumSpinEdit->setValue(options.ThumbTableColumnCount);
  TGallerySet& own = context_.options;
  // The copy is skipped when options is the page's own set.
  if (&own != &options) {
    own.HTMLPage_BGColor = options.HTMLPage_BGColor;
    for (const auto member : kLinkColorMembers) own.*member = options.*member;
  }
  std::string background;
  if (!options.HTMLPage_Background.empty()) {
    // The option holds a name relative to OptionsFolder. A missing file, or one that cannot be
    // shown, clears the picture and unchecks the box.
    background = options.OptionsFolder + options.HTMLPage_Background;
  }
  if (!background.empty() && FileExists(background) && ShowBackgroundImage(background)) {
    backgroundImagePath_ = background;
    ui_->BackgroundImageCheckBox->setChecked(true);
  } else {
    backgroundImagePath_.clear();
    backgroundImage_ = QImage();
    ui_->BackgroundImagePanel->findChild<QLabel*>()->clear();
    ui_->BackgroundImageCheckBox->setChecked(false);
  }
  PaintBackground();
}

void TStep2Page::LoadStartupSetting(int step) {
  TUsefulRegistry& store = context_.store;
  TGallerySet& options = context_.options;
  // Step 9 loads the colours and the background, step 12 the frame, navigation and style choices,
  // and step 13 the home link. Other steps do nothing here.
  switch (step) {
    case 9: {
      options.HTMLPage_BGColor = static_cast<TColor>(ReadNamed(store, "HTMLPage_BGColor").number);
      // Unlike ShowOptionSet, the stored background is used as a full path.
      const std::string background = ReadNamed(store, "HTMLPage_Background").text;
      for (int i = 0; i < kLinkColorCount; ++i) {
        LinkColor(i) = static_cast<TColor>(ReadNamed(store, kLinkColorSettings[i]).number);
      }
      // Only shown here: the stored path is already right, and step 3 reads
      // its own "Shadow" state next.
      const QSignalBlocker quiet(ui_->BackgroundImageCheckBox);
      if (!background.empty() && FileExists(background) && ShowBackgroundImage(background)) {
        backgroundImagePath_ = background;
        ui_->BackgroundImageCheckBox->setChecked(true);
      } else {
        backgroundImagePath_.clear();
        ui_->BackgroundImageCheckBox->setChecked(false);
      }
      PaintBackground();
      break;
    }
    case 12: {
      // The current check states are the fallbacks, so a missing value keeps what the control
      // already shows.
      const TSettingValue frames = Number(ui_->FramesCheckBox->isChecked());
      const TSettingValue top = Number(ui_->NavigationTopCheckBox->isChecked());
      const TSettingValue bottom = Number(ui_->NavigationBottomCheckBox->isChecked());
      ui_->FramesCheckBox->setChecked(ReadNamed(store, "GalPage_WithFrames", &frames).number != 0);
      ui_->NavigationTopCheckBox->setChecked(ReadNamed(store, "GalPage_NavigTop", &top).number != 0);
      ui_->NavigationBottomCheckBox->setChecked(
          ReadNamed(store, "GalPage_NavigBottom", &bottom).number != 0);
      options.Framed_ThumbTablePage = ui_->FramesCheckBox->isChecked();
      // A missing or unparseable style falls back to classic.
      options.PageStyle =
          ParsePageStyle(ReadNamed(store, kPageStyleSetting).text).value_or(TPageStyle::Classic);
      ui_->PageStyleComboBox->setCurrentIndex(options.PageStyle == TPageStyle::Modern ? 1 : 0);
      options.Navig_PageTop = ui_->NavigationTopCheckBox->isChecked();
      options.Navig_PageBottom = ui_->NavigationBottomCheckBox->isChecked();
      break;
    }
    case 13: {
      TSettingValue text;
      // The current text, in stored form, is the fallback for a missing value.
      text.text = StoredHomeLink(ui_->HomeLinkComboBox->currentText());
      ui_->HomeLinkComboBox->setEditText(ShownHomeLink(ReadNamed(store, "GalPage_NavigHomeURL", &text).text));
      options.Navig_HomeURL = StoredHomeLink(ui_->HomeLinkComboBox->currentText());
      // The built-in items stay unless a stored list begins.
      if (store.ValueExists(kHistoryKeyPath, "NavigHomeURLList1")) {
        TStringList items;
        store.ReadList(kHistoryKeyPath, "NavigHomeURLList", items, 1);
        SetHomeLinkItems(items);
      }
      break;
    }
    default:
      break;
  }
}

void TStep2Page::SaveCloseSetting(int stage) {
  // Only the home-link history stage writes anything, and it uses the same numbering from 1 that
  // step 13 reads.
  if (stage != kCloseHomeLinkHistory) return;
  context_.store.WriteList(kHistoryKeyPath, "NavigHomeURLList", StoredHomeLinks(ui_->HomeLinkComboBox), 1);
}

}  // namespace zelvora
