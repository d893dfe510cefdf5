#pragma once

// Generated sample pictures and the Swiss place table of the stand-in.

#include <optional>
#include <string>
#include <vector>

namespace standin {

// A valid baseline greyscale JPEG of `blocks` x `blocks` 8-pixel blocks whose shades derive from `seed`.
std::string makeSampleJpeg(unsigned seed, int blocks = 4);
// The ad server's creative: a PNG banner of width x height pixels that reads as an advertisement (the
// brand and an offer on the marketplace's orange, "ANZEIGE" in a corner as Swiss ads are marked).
std::string makeBannerPng(int width, int height);

struct Place {
  int id;            // the zip as a number
  const char* zip;
  const char* name;
  const char* stateCode;  // canton, lower case ("zh")
  int stateId;
  int districtId;
  double latitude;
  double longitude;
};

const std::vector<Place>& swissPlaces();
// Exact zip, or a place name compared case-insensitively (ASCII).
std::optional<Place> findPlace(const std::string& zipOrName);
// Zips beginning with the text, or names beginning with it (case-insensitive ASCII), table order.
std::vector<Place> placesMatching(const std::string& text);
double distanceKm(double lat1, double lon1, double lat2, double lon2);

}  // namespace standin
