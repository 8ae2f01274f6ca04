#include "Views/Transfers/TransfersView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "App/AppState.h"

namespace vfsapp {

TransfersView::TransfersView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Transfers"), this));
}

TransfersView::~TransfersView() = default;

}  // namespace vfsapp
