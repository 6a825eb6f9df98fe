#include "effects/cube_cluster.h"

void drawCube(double, double, double) {}
void drawCubeCluster() {}
