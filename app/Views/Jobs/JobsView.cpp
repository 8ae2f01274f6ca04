#include "Views/Jobs/JobsView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "App/AppState.h"

namespace vfsapp {

JobsView::JobsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  setAccessibleName(QStringLiteral("Sync Jobs"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Sync Jobs"), this));
}

}  // namespace vfsapp
