// tarvin: the interactive occultation predictor. It takes no arguments; its
// files are found through the path of its own program file.
#include "app/predictor_app.h"

int main(int, char** argv) {
  app::TPredictorApp application(argv[0]);
  application.Run();
  return 0;
}
