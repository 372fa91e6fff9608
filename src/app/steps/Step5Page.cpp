#include "app/steps/Step5Page.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/GalleryCheckRunner.h"
#include "app/RunController.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/PublishPanel.h"
#include "app/steps/BuddyNames.h"
#include "app/steps/Step4Page.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/ModernPages.h"
#include "publish/LocationSummary.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "texts/InterfaceTexts.h"
#include "ui_Step5Page.h"
#include "util/PathUtils.h"

namespace zelvora {

TStep5Page::TStep5Page(TWizardContext& context, QWidget* parent)
    : TStepPage(context, parent),
      ui_(std::make_unique<Ui::Step5Page>()),
      openPage_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
  ui_->setupUi(this);
  NameBuddiesAfterLabels(this);
  staleFilesLabel_ = new QLabel(this);
  staleFilesLabel_->setObjectName("StaleFilesLabel");
  staleFilesLabel_->setWordWrap(true);
  staleFilesLabel_->hide();
  // It names files with their reasons, which are long.
  ui_->LocationSummaryLabel->setWordWrap(true);
  // With the run's other results, not below the space that keeps them up.
  ui_->Step5BodyLayout->insertWidget(
      ui_->Step5BodyLayout->indexOf(ui_->LocationSummaryLabel) + 1, staleFilesLabel_);
  controller_ = std::make_unique<TRunController>(context_.dialogs, this);
  connect(controller_.get(), &TRunController::ProgressChanged, this, &TStep5Page::ShowProgress);
  connect(controller_.get(), &TRunController::RunStateChanged, this, &TStep5Page::ShowRunState);
  connect(controller_.get(), &TRunController::StatusChanged, ui_->RunStatusLabel,
          &QLabel::setText);
  connect(controller_.get(), &TRunController::Finished, this, &TStep5Page::EndRun);
  connect(controller_.get(), &TRunController::WaitingForUser, this,
          [this] { context_.frame.SetNextEnabled(true); });
  checker_ = std::make_unique<TGalleryCheckRunner>();
  connect(checker_.get(), &TGalleryCheckRunner::Progress, this,
          [this](int done, int total) { ShowProgress(TProgressBar::Pages, done, total); });
  connect(checker_.get(), &TGalleryCheckRunner::Finished, this, &TStep5Page::ShowCheckResult);
  connect(ui_->ShowProblemsButton, &QPushButton::clicked, this, &TStep5Page::ShowProblems);
  // Below the run's results, once there is a gallery to publish.
  publish_ = new TPublishPanel(context_, this);
  ui_->Step5BodyLayout->insertWidget(ui_->Step5BodyLayout->indexOf(staleFilesLabel_) + 1, publish_);
  connect(publish_, &TPublishPanel::WaitingForUser, this, [this] {
    context_.frame.SetNextButtonMode(TNextMode::Continue);
    context_.frame.SetAbortVisible(true);
    context_.frame.SetNextEnabled(true);
  });
}

TStep5Page::~TStep5Page() = default;

void TStep5Page::OnCreateGalleryClick() {
  if (controller_->Active() || publish_->Active()) return;
  publish_->Offer(false);
  // The check of the last gallery would read files the run now replaces.
  ClearCheckResult();
  IWizardFrame& frame = context_.frame;
  // The buttons change before the worker starts, so Create cannot be
  // pressed twice.
  frame.SetPrevEnabled(false);
  frame.SetNextButtonMode(TNextMode::Freeze);
  frame.SetAbortVisible(false);
  TGenerationParams params = ParamsForOptions(context_.options);
  params.BackgroundImagePath = frame.BackgroundImagePath();
  params.CopySourceImages = frame.CopySourceImages();
  params.UseBackgroundImage = !params.BackgroundImagePath.empty();
  params.RemoveStaleFiles = context_.store.ReadBool(kOptionsKeyPath, kRemoveStaleFilesKey, false);
  ShowStaleFiles(false);
  ui_->RunStatusLabel->clear();
  params.PageStyleFolder = context_.programFolder + kPageStyleDataFolder;
  // The run counts the pictures that tell a place as it ends, from its index.
  params.PublishedPictures = PublishedPicturePaths;
  params.TellsPlace = PublishedPictureTellsPlace;
  controller_->Start(context_.list, context_.options, params);
}

void TStep5Page::OnStopClick() {
  if (publish_->Active()) {
    // Continue is offered once the publish waits.
    context_.frame.SetNextEnabled(false);
    return publish_->Freeze();
  }
  // The run pauses at its next check point: a picture being made is
  // finished first. Next reads "&Continue" once the run says it waits.
  controller_->Freeze();
}

void TStep5Page::OnContinueClick() {
  if (publish_->Active()) return publish_->Continue();
  context_.frame.SetNextButtonMode(TNextMode::Freeze);
  // Until the run says it works again, a second press could freeze a run
  // that has not yet woken and leave it waiting under "Free&ze".
  if (controller_->Active()) context_.frame.SetNextEnabled(false);
  controller_->Continue();
}

void TStep5Page::OnAbortClick() {
  if (publish_->Active()) return publish_->Abort();
  controller_->Abort();
  context_.frame.SetNextButtonMode(TNextMode::Create);
  ResetProgress();
  // Create again only once the worker has left the engine.
  if (controller_->Active()) context_.frame.SetNextEnabled(false);
}

void TStep5Page::OnPreviewGalleryClick() {
  const std::string page = controller_->GalleryStartPage();
  if (page.empty() || !FileExists(page)) return;
  openPage_(QUrl::fromLocalFile(ToQString(page)));
}

void TStep5Page::ResetProgress() {
  ClearCheckResult();
  for (QProgressBar* bar : {ui_->ThumbnailsProgressBar, ui_->PagesProgressBar}) {
    bar->setMinimum(0);
    bar->setValue(0);
  }
}

bool TStep5Page::RunActive() const { return controller_->Active(); }

bool TStep5Page::PublishActive() const { return publish_->Active(); }

void TStep5Page::Entered() {
  if (RunActive() || PublishActive()) return;
  publish_->Offer(false);
  ui_->RunStatusLabel->clear();
  ShowStaleFiles(false);
  ResetProgress();
}

void TStep5Page::StopRunForClose() {
  publish_->StopAndWait();
  checker_->Stop();
  controller_->StopAndWait();
}

std::string TStep5Page::GalleryStartPage() const { return controller_->GalleryStartPage(); }

void TStep5Page::SetRunFileSystem(IRunFileSystem& fileSystem) {
  controller_->SetFileSystem(fileSystem);
}

void TStep5Page::SetPageOpener(TPageOpener opener) { openPage_ = std::move(opener); }

void TStep5Page::ShowProgress(TProgressBar bar, int position, int maximum) {
  QProgressBar* target =
      bar == TProgressBar::Thumbnails ? ui_->ThumbnailsProgressBar : ui_->PagesProgressBar;
  target->setMinimum(0);
  target->setMaximum(maximum);
  target->setValue(position);
}

void TStep5Page::ShowRunState(TRunState state) {
  IWizardFrame& frame = context_.frame;
  switch (state) {
    case TRunState::Running:
      frame.SetNextButtonMode(TNextMode::Freeze);
      frame.SetAbortVisible(false);
      frame.SetNextEnabled(true);
      break;
    case TRunState::Paused:
      // "&Continue" is offered once the run really waits (WaitingForUser).
      frame.SetNextButtonMode(TNextMode::Continue);
      frame.SetAbortVisible(true);
      frame.SetNextEnabled(false);
      break;
    case TRunState::Ready:
    case TRunState::Done:
      // The end of the run is shown once the worker has left (EndRun).
      break;
  }
}

void TStep5Page::EndRun(TRunOutcome outcome) {
  ui_->RunStatusLabel->clear();
  IWizardFrame& frame = context_.frame;
  if (outcome == TRunOutcome::Done) {
    frame.TickSteps(5);
    frame.SetNextButtonMode(TNextMode::ShowMe);
    // A re-run that found everything as it was says so, rather than what
    // a run that made the gallery would.
    if (controller_->FilesWritten() == 0 && controller_->StaleFilesRemoved() == 0 &&
        controller_->PicturesMade() > 0)
      ui_->RunStatusLabel->setText(ToQString(InterfaceText(TextId::NothingNeededMaking)) +
                                   QLatin1Char(' ') + QString::number(controller_->PicturesMade()));
    StartCheck();
    // The check reads the gallery's index, which a publish needs to itself:
    // Publish is offered once the check is through.
    if (!checker_->Active()) publish_->Offer(true);
  } else {
    frame.SetNextButtonMode(TNextMode::Create);
    ResetProgress();
    // Abort, or No to a question, stops the run: say so rather than nothing.
    ui_->RunStatusLabel->setText(ToQString(InterfaceText(TextId::CreationAborted)));
  }
  ShowStaleFiles(outcome == TRunOutcome::Done);
  frame.SetPrevEnabled(true);
  frame.SetNextEnabled(true);
  frame.SetAbortVisible(false);
  frame.FocusNextButton();
  if (outcome == TRunOutcome::Done) TellUnreadablePictures();
  emit RunFinished(outcome);
}

void TStep5Page::TellUnreadablePictures() {
  // Named one a line with the reason; a long list is cut so that the box
  // fits the screen. What was left out comes first, then what is damaged.
  constexpr std::size_t kNamedAtMost = 20;
  const std::vector<TPictureTrouble> troubles = PicturesNotWhole(context_.list);
  if (troubles.empty()) return;
  QString text;
  std::size_t named = 0, unnamed = 0;
  for (const bool leftOut : {true, false}) {
    bool headed = false;
    for (const TPictureTrouble& trouble : troubles) {
      if ((trouble.Result == TDecodeResult::Partial) == leftOut) continue;
      if (!headed) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += ToQString(InterfaceText(leftOut ? TextId::UnreadablePictures
                                                : TextId::DamagedPictures)) +
                QLatin1Char('\n');
        headed = true;
      }
      if (named++ >= kNamedAtMost) {
        ++unnamed;
        continue;
      }
      text += QLatin1Char('\n') + ToQString(trouble.Path) + QStringLiteral(": ") +
              ToQString(DecodeResultText(trouble.Result));
    }
  }
  if (unnamed > 0)
    text += QStringLiteral("\n... %1 %2").arg(unnamed).arg(ToQString(InterfaceText(TextId::MoreWord)));
  context_.dialogs.Message(window(), QMessageBox::Warning, ApplicationTitle(), text,
                           QMessageBox::Ok);
}

void TStep5Page::StartCheck() {
  // A run that had nothing to write leaves nothing to check.
  if (context_.options.OutputFolder.empty() || context_.list.ImageCount() == 0) return;
  ui_->CheckResultLabel->setText(ToQString(InterfaceText(TextId::CheckRunning)));
  ShowProgress(TProgressBar::Pages, 0, 1);
  checker_->Start(context_.options.OutputFolder, std::max(controller_->PublishedWithPlace(), 0),
                  controller_->PublishedWithPlacePaths(), context_.options.Image_RemoveLocation);
}

void TStep5Page::ShowCheckResult(const TGalleryCheckResult& result, int picturesWithPlace,
                                 const QStringList& namedPlaceFiles) {
  problemLines_.clear();
  for (const TGalleryProblem& problem : result.Problems)
    problemLines_.push_back(DescribeProblem(problem));
  const std::size_t problems = problemLines_.size();
  // Notes follow the problems under their own heading; they are no reason
  // to say that problems were found.
  if (!result.Notes.empty()) problemLines_.push_back(InterfaceText(TextId::CheckNotesFound));
  for (const TGalleryProblem& note : result.Notes) problemLines_.push_back(DescribeProblem(note));
  QString text;
  if (!result.Completed) {
    text = ToQString(InterfaceText(TextId::CheckNotCompleted));
  } else if (problems == 0) {
    text = ToQString(InterfaceText(TextId::CheckNoProblems));
  } else {
    text = ToQString(InterfaceText(TextId::CheckProblemsFound)) + QLatin1Char(' ') +
           QString::number(problems);
  }
  ui_->CheckResultLabel->setText(text);
  ui_->ShowProblemsButton->setVisible(problems > 0);
  // Without the option every run says how many; with it only a picture
  // that kept its place is news.
  const bool tell = !context_.options.Image_RemoveLocation || picturesWithPlace > 0;
  // The files follow the count, each with why it still tells its place.
  QStringList located{ToQString(InterfaceText(TextId::PicturesWithPlace)) + QLatin1Char(' ') +
                      QString::number(picturesWithPlace)};
  located << namedPlaceFiles;
  if (picturesWithPlace > namedPlaceFiles.size() && !namedPlaceFiles.isEmpty())
    located << ToQString(InterfaceText(TextId::MorePlaceFiles)) + QLatin1Char(' ') +
                   QString::number(picturesWithPlace - namedPlaceFiles.size());
  ui_->LocationSummaryLabel->setText(located.join(QLatin1Char('\n')));
  ui_->LocationSummaryLabel->setVisible(tell);
  ui_->PagesProgressBar->setValue(ui_->PagesProgressBar->maximum());
  publish_->Offer(true);
  emit GalleryChecked();
}

void TStep5Page::ClearCheckResult() {
  checker_->Stop();
  problemLines_.clear();
  ui_->CheckResultLabel->clear();
  ui_->ShowProblemsButton->hide();
  ui_->LocationSummaryLabel->hide();
}

void TStep5Page::ShowProblems() {
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("GalleryProblemsDialog"));
  dialog.setWindowTitle(ToQString(InterfaceText(TextId::CheckProblemsTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QPlainTextEdit(&dialog);
  list->setObjectName(QStringLiteral("ProblemsList"));
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines;
  for (const std::string& line : problemLines_) lines << ToQString(line);
  list->setPlainText(lines.join(QLatin1Char('\n')));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(720, 360);
  context_.dialogs.ExecDialog(dialog);
}

void TStep5Page::ShowStaleFiles(bool done) {
  const int left = done ? controller_->StaleFilesLeft() : 0;
  const int removed = done ? controller_->StaleFilesRemoved() : 0;
  QString text;
  if (removed > 0)
    text = ToQString(InterfaceText(TextId::StaleFilesRemoved) + " " + std::to_string(removed));
  if (left > 0) {
    if (!text.isEmpty()) text += "\n";
    text += ToQString(InterfaceText(TextId::StaleFilesLeft) + " " + std::to_string(left));
  }
  if (done && context_.options.Albums == TAlbums::Folders) {
    if (!text.isEmpty()) text += "\n";
    text += ToQString(InterfaceText(TextId::AlbumsMade) + " " +
                      std::to_string(controller_->AlbumsMade()) + "   " +
                      InterfaceText(TextId::PicturesMade) + " " +
                      std::to_string(controller_->PicturesMade()));
    if (!controller_->AlbumNotes().empty())
      text += "\n" + ToQString(InterfaceText(TextId::AlbumNotes));
    for (const std::string& note : controller_->AlbumNotes()) text += "\n" + ToQString(note);
  }
  if (const std::string note = done ? controller_->IndexNote() : std::string(); !note.empty()) {
    if (!text.isEmpty()) text += "\n";
    text += ToQString(note);
  }
  staleFilesLabel_->setText(text);
  staleFilesLabel_->setVisible(!text.isEmpty());
}

}  // namespace zelvora
