# Photogrammetry views: the view records and their project form, the views collection, isolines,
# isopoints and the projection of model points into the photographed views.
target_sources(modeldata PRIVATE ViewRecord.cpp Views.cpp ViewGeometry.cpp IsoMarks.cpp)
talver_tests(views_tests
  SOURCES tests/ModelTestSupport.cpp tests/ViewRecordTest.cpp tests/ViewGeometryTest.cpp tests/ViewsTest.cpp
  LIBS modeldata)
