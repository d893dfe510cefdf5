#!/usr/bin/env python3
"""Writes resources/sql/velmo.sql, the master catalogue of the prebuilt database.

The build uses the committed SQL; run this script by hand after changing the data below:
    python3 tools/dbbuild/gen_catalogue.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "resources", "sql", "velmo.sql")
USER_VERSION = 1


def q(value):
    """SQL literal: NULL, a number, or a single-quoted text with quotes doubled."""
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, float)):
        return repr(value)
    return "'" + str(value).replace("'", "''") + "'"


# Names are (de, fr, it, en) throughout.

# id, parentId, sortNumber, topSortOrder, names
CATEGORIES = [
    (12, None, 0, 0, ("Diverses", "Divers", "Varie", "Miscellaneous")),
    (4, None, 1, 0, ("Autos", "Voitures", "Auto", "Cars")),
    (113, 4, 1, 3, ("Personenwagen", "Voitures de tourisme", "Automobili", "Passenger cars")),
    (114, 4, 2, 0, ("Nutzfahrzeuge", "Véhicules utilitaires", "Veicoli commerciali", "Utility vehicles")),
    (11, None, 2, 0, ("Motorräder", "Motos", "Moto", "Motorbikes")),
    (14, None, 3, 4, ("Jobs", "Emplois", "Lavoro", "Jobs")),
    # Equal sort numbers whose German and French names sort in opposite orders.
    (1401, 14, 1, 0, ("Informatik", "Informatique", "Informatica", "IT")),
    (1402, 14, 1, 0, ("Gastronomie", "Restauration", "Ristorazione", "Catering")),
    (16, None, 4, 0, ("Immobilien", "Immobilier", "Immobili", "Real estate")),
    (410, 16, 1, 1, ("Mieten", "Louer", "Affittare", "Rent")),
    (4101, 410, 1, 0, ("Wohnungen", "Appartements", "Appartamenti", "Flats")),
    (4102, 410, 2, 0, ("Häuser", "Maisons", "Case", "Houses")),
    (438, 16, 2, 2, ("Kaufen", "Acheter", "Comprare", "Buy")),
    (4381, 438, 1, 0, ("Wohnungen", "Appartements", "Appartamenti", "Flats")),
    (4382, 438, 2, 0, ("Häuser", "Maisons", "Case", "Houses")),
    # Never searched or picked in the app: a tap sends the user to the web site.
    (15, None, 5, 0, ("Erotik", "Érotisme", "Erotismo", "Erotic")),
    (1501, 15, 1, 0, ("Kontakte", "Contacts", "Contatti", "Contacts")),
]

# id, isDescending, isDynamic, isInteger, maxValue, minValue, stepValue, stringFormat
RANGES = [
    (834, 0, 1, 0, 10000000.0, 0.0, 100.0, "%.2f"),
    (2800, 0, 0, 0, 12.0, 0.5, 0.5, "%.1f"),
    (31, 0, 0, 1, 1000.0, 0.0, 10.0, "%d m²"),
    (404, 1, 0, 1, 2025.0, 1950.0, 1.0, "%d"),
    (8200, 1, 0, 1, 2025.0, 1900.0, 1.0, None),
    (3500, 0, 0, 1, 500000.0, 0.0, 5000.0, "%d km"),
    (10800, 1, 0, 1, 2026.0, 1990.0, 1.0, "%d"),
    (15500, 1, 0, 1, 2025.0, 1950.0, 1.0, "%d"),
]

ROOMS = ("Zimmer", "Pièces", "Locali", "Rooms")
CHF = ("CHF", "CHF", "CHF", "CHF")
# id, type, names, units, numericRangeId, defaultSelectItemId, parentId, entries
# entries: (id, parentEntryId, sortOrder, names)
ATTRIBUTES = [
    (1, 7, ("Preis", "Prix", "Prezzo", "Price"), CHF, 834, 834, None,
     [(834, None, 0, ("Preis", "Prix", "Prezzo", "Price"))]),
    (207, 1, ("Preisart", "Type de prix", "Tipo di prezzo", "Price type"), None, 0, 0, None,
     [(15219, None, 1, ("Festpreis", "Prix fixe", "Prezzo fisso", "Fixed price")),
      (15222, None, 2, ("Verhandlungsbasis", "Prix à discuter", "Prezzo trattabile", "Negotiable")),
      (15220, None, 3, ("Gratis", "Gratuit", "Gratis", "Free")),
      (15221, None, 4, ("Auf Anfrage", "Sur demande", "Su richiesta", "On request"))]),
    # Entry ids are the advert type codes.
    (208, 1, ("Inseratetyp", "Type d'annonce", "Tipo d'annuncio", "Listing type"), None, 0, 0, None,
     [(1, None, 1, ("Verkaufen", "Vendre", "Vendere", "Sell")),
      (2, None, 2, ("Kaufen", "Acheter", "Comprare", "Buy")),
      (3, None, 3, ("Verschenken", "Donner", "Regalare", "Give away")),
      (4, None, 4, ("Gratis gesucht", "Cherche gratuitement", "Cerco gratis", "Wanted for free")),
      (5, None, 5, ("Tauschen", "Échanger", "Scambiare", "Swap")),
      (6, None, 6, ("Vermieten", "Mettre en location", "Dare in affitto", "Offer for rent")),
      (7, None, 7, ("Mieten gesucht", "Cherche à louer", "Cerco in affitto", "Wanted for rent"))]),
    (28, 7, ROOMS, ROOMS, 2800, 2800, None, [(2800, None, 0, ROOMS)]),
    (29, 6, ("Wohnfläche", "Surface habitable", "Superficie abitabile", "Living space"), ("m²",) * 4, 31, 31, None,
     [(31, None, 0, ("Wohnfläche", "Surface habitable", "Superficie abitabile", "Living space"))]),
    (4, 6, ("Erstzulassung", "1re immatriculation", "Prima immatricolazione", "First registration"), None, 404, 404,
     None, [(404, None, 0, ("Erstzulassung", "1re immatriculation", "Prima immatricolazione", "First registration"))]),
    (82, 6, ("Baujahr", "Année de construction", "Anno di costruzione", "Year built"), None, 8200, 8200, None,
     [(8200, None, 0, ("Baujahr", "Année de construction", "Anno di costruzione", "Year built"))]),
    (108, 6, ("Modelljahr", "Année-modèle", "Anno del modello", "Model year"), None, 10800, 10800, None,
     [(10800, None, 0, ("Modelljahr", "Année-modèle", "Anno del modello", "Model year"))]),
    (155, 6, ("Renovationsjahr", "Année de rénovation", "Anno di ristrutturazione", "Year renovated"), None, 15500,
     15500, None,
     [(15500, None, 0, ("Renovationsjahr", "Année de rénovation", "Anno di ristrutturazione", "Year renovated"))]),
    (30, 1, ("Marke", "Marque", "Marca", "Make"), None, 0, 0, None,
     [(3001, None, 1, ("Audi",) * 4), (3002, None, 2, ("BMW",) * 4), (3003, None, 3, ("VW",) * 4)]),
    # Depends on the make: each model stands under an entry of attribute 30.
    (31, 1, ("Modell", "Modèle", "Modello", "Model"), None, 0, 0, 30,
     [(3101, 3001, 1, ("A3",) * 4), (3102, 3001, 2, ("A4",) * 4), (3103, 3002, 3, ("X5",) * 4),
      (3104, 3003, 4, ("Golf",) * 4)]),
    (32, 2, ("Treibstoff", "Carburant", "Carburante", "Fuel"), None, 0, 0, None,
     [(3201, None, 3, ("Benzin", "Essence", "Benzina", "Petrol")),
      (3202, None, 1, ("Diesel", "Diesel", "Diesel", "Diesel")),
      (3203, None, 2, ("Elektro", "Électrique", "Elettrico", "Electric"))]),
    (33, 3, ("Getriebe", "Boîte de vitesses", "Cambio", "Transmission"), None, 0, 0, None,
     [(3301, None, 1, ("Automat", "Automatique", "Automatico", "Automatic")),
      (3302, None, 2, ("Schaltgetriebe", "Manuelle", "Manuale", "Manual"))]),
    (34, 5, ("Farbe", "Couleur", "Colore", "Colour"), None, 0, 0, None,
     [(3401, None, 1, ("Schwarz", "Noir", "Nero", "Black")),
      (3402, None, 2, ("Weiss", "Blanc", "Bianco", "White"))]),
    (35, 6, ("Kilometerstand", "Kilométrage", "Chilometraggio", "Mileage"), ("km",) * 4, 3500, 3500, None,
     [(3500, None, 0, ("Kilometerstand", "Kilométrage", "Chilometraggio", "Mileage"))]),
    (36, 8, ("Verfügbar ab", "Disponible dès", "Disponibile dal", "Available from"), None, 0, 3600, None,
     [(3600, None, 0, ("Verfügbar ab", "Disponible dès", "Disponibile dal", "Available from"))]),
    # A yes/no switch selects the one entry of its attribute.
    (37, 9, ("Balkon", "Balcon", "Balcone", "Balcony"), None, 0, 0, None,
     [(3701, None, 0, ("Ja", "Oui", "Sì", "Yes"))]),
    (38, 10, ("Anstellungsart", "Type d'emploi", "Tipo d'impiego", "Employment type"), None, 0, 0, None,
     [(3801, None, 1, ("Festanstellung", "Poste fixe", "Impiego fisso", "Permanent")),
      (3802, None, 2, ("Temporär", "Temporaire", "Temporaneo", "Temporary"))]),
    (39, 11, ("Arbeitspensum", "Taux d'occupation", "Grado di occupazione", "Workload"), None, 0, 0, None,
     [(3901, None, 1, ("100%",) * 4), (3902, None, 2, ("80%",) * 4), (3903, None, 3, ("50%",) * 4)]),
    # A free-text filter on the company is keyed by entry 77.
    (40, 4, ("Firma", "Entreprise", "Azienda", "Company"), None, 0, 77, None,
     [(77, None, 0, ("Firma", "Entreprise", "Azienda", "Company"))]),
]

# Links: (id or None, categoryId, attributeId, sortOrder, isSearchable, isMandatory, isMainSearch, isInSummary)
LINKS = [
    # Read by id for every category: the listing type and the price type.
    (3012, 113, 208, 0, 0, 1, 0, 1),
    (5618, 113, 207, 1, 0, 1, 0, 0),
]


def link(cat, attr, sort, searchable, mandatory, main=0, summary=0):
    LINKS.append((None, cat, attr, sort, searchable, mandatory, main, summary))


for attr, sort, searchable, mandatory, main, summary in [
        (1, 2, 1, 1, 1, 1), (30, 3, 1, 1, 1, 1), (31, 4, 1, 0, 1, 1), (4, 5, 1, 0, 0, 1), (35, 6, 1, 0, 0, 1),
        (32, 7, 1, 0, 0, 0), (33, 8, 1, 0, 0, 0), (34, 9, 0, 0, 0, 0)]:
    link(113, attr, sort, searchable, mandatory, main, summary)
for cat in (4, 114, 12, 15, 1501):
    link(cat, 208, 0, 0, 1)
    link(cat, 207, 1, 0, 1)
    link(cat, 1, 2, 1, 1, 1, 1)
link(114, 108, 3, 1, 0, 0, 1)
for cat in (16, 410, 4101, 4102, 438, 4381, 4382):
    link(cat, 208, 0, 0, 1)
    link(cat, 207, 1, 0, 1)
    link(cat, 1, 2, 1, 1, 1, 1)
    link(cat, 28, 3, 1, 0, 1, 1)
    if cat == 16:
        continue
    link(cat, 29, 4, 1, 0, 0, 1)
    if cat == 410:
        link(cat, 36, 5, 1, 0, 0, 1)
    link(cat, 37, 6, 1, 0)
    if cat in (438, 4381, 4382):
        link(cat, 82, 7, 1, 0, 0, 1)
        link(cat, 155, 8, 0, 0)
for cat in (14, 1401, 1402):
    link(cat, 208, 0, 0, 1)
    link(cat, 38, 1, 1, 1, 1, 1)
    link(cat, 39, 2, 1, 0, 1, 1)
    link(cat, 40, 3, 1, 0, 0, 0)

SORTINGS = {"CategorySearchSortings": [
    {"CategoryId": 0, "SearchSortEntries": [
        {"TextKey": "apps.sort.relevance", "SortField": "rel", "IsAscending": False},
        {"TextKey": "apps.sort.pricelow", "SortField": "pri", "IsAscending": True},
        {"TextKey": "apps.sort.pricehigh", "SortField": "pri", "IsAscending": False},
        {"TextKey": "apps.sort.oldest", "SortField": "dat", "IsAscending": True},
        {"TextKey": "apps.sort.newest", "SortField": "dat", "IsAscending": False}]},
    {"CategoryId": 113, "SearchSortEntries": [
        {"TextKey": "apps.sort.relevance", "SortField": "rel", "IsAscending": False},
        {"TextKey": "apps.sort.pricelow", "SortField": "pri", "IsAscending": True},
        {"TextKey": "apps.sort.pricehigh", "SortField": "pri", "IsAscending": False},
        {"TextKey": "apps.sort.mileagelow", "SortField": "km", "IsAscending": True},
        {"TextKey": "apps.sort.newest", "SortField": "dat", "IsAscending": False}]},
    {"CategoryId": 14, "SearchSortEntries": [
        {"TextKey": "apps.sort.relevance", "SortField": "rel", "IsAscending": False},
        {"TextKey": "apps.sort.newest", "SortField": "dat", "IsAscending": False}]}]}

# id, key, module, value
SETTINGS = [
    ("attributes.pricegroupid", "PriceGroupId", "attributes", "1"),
    ("attributes.maxpictures", "MaxPictures", "attributes", "10"),
    ("clientmetadata.jsoncategorysearchsortings", "jsonCategorySearchSortings", "clientMetadata",
     json.dumps(SORTINGS, ensure_ascii=False, separators=(",", ":"))),
]

SCHEMA = """\
CREATE TABLE VLCategories (
  id INTEGER PRIMARY KEY,
  nameDe TEXT, nameEn TEXT, nameFr TEXT, nameIt TEXT,
  parentId INTEGER,
  topSortOrder INTEGER NOT NULL DEFAULT 0,
  sortNumber INTEGER NOT NULL DEFAULT 0);
CREATE INDEX ix_VLCategories_parentId ON VLCategories(parentId);

CREATE TABLE VLAttributes (
  id INTEGER PRIMARY KEY,
  defaultSelectItemId INTEGER NOT NULL DEFAULT 0,
  numericRangeId INTEGER NOT NULL DEFAULT 0,
  nameDe TEXT, nameEn TEXT, nameFr TEXT, nameIt TEXT,
  parentId INTEGER,
  type INTEGER NOT NULL,
  unitDe TEXT, unitEn TEXT, unitFr TEXT, unitIt TEXT);
CREATE INDEX ix_VLAttributes_parentId ON VLAttributes(parentId);

CREATE TABLE VLAttributeEntries (
  id INTEGER PRIMARY KEY,
  parentId INTEGER,
  attributeId INTEGER NOT NULL,
  nameDe TEXT, nameEn TEXT, nameFr TEXT, nameIt TEXT,
  sortOrder INTEGER NOT NULL DEFAULT 0);
CREATE INDEX ix_VLAttributeEntries_attr ON VLAttributeEntries(attributeId, sortOrder);

CREATE TABLE VLNumericRanges (
  id INTEGER PRIMARY KEY,
  isDescending INTEGER NOT NULL DEFAULT 0,
  isDynamic INTEGER NOT NULL DEFAULT 0,
  isInteger INTEGER NOT NULL DEFAULT 0,
  maxValue REAL, minValue REAL, stepValue REAL,
  stringFormat TEXT);

CREATE TABLE VLCategoryAttributes (
  id INTEGER PRIMARY KEY,
  attributeId INTEGER NOT NULL,
  categoryId INTEGER NOT NULL,
  isInSummary INTEGER NOT NULL DEFAULT 0,
  isMainSearch INTEGER NOT NULL DEFAULT 0,
  isMandatory INTEGER NOT NULL DEFAULT 0,
  isSearchable INTEGER NOT NULL DEFAULT 0,
  sortOrder INTEGER NOT NULL DEFAULT 0);
CREATE INDEX ix_VLCategoryAttributes_cat ON VLCategoryAttributes(categoryId, attributeId);
CREATE INDEX ix_VLCategoryAttributes_attr ON VLCategoryAttributes(attributeId);

CREATE TABLE VLSettings (id TEXT PRIMARY KEY, key TEXT, module TEXT, value TEXT);
"""


def names(n):
    de, fr, it, en = n
    return [de, en, fr, it]  # column order nameDe, nameEn, nameFr, nameIt


def main():
    lines = [f"-- user_version: {USER_VERSION}",
             "-- Master catalogue (categories, attributes, entries, ranges, links, settings).",
             "-- Generated by tools/dbbuild/gen_catalogue.py; edit the script, not this file.",
             "", SCHEMA]
    lines.append("-- Categories")
    for cid, parent, sort_number, top, n in CATEGORIES:
        vals = [cid] + names(n) + [parent, top, sort_number]
        lines.append("INSERT INTO VLCategories (id, nameDe, nameEn, nameFr, nameIt, parentId, topSortOrder, "
                     f"sortNumber) VALUES ({', '.join(q(v) for v in vals)});")
    lines.append("\n-- Numeric ranges")
    for r in RANGES:
        lines.append("INSERT INTO VLNumericRanges (id, isDescending, isDynamic, isInteger, maxValue, minValue, "
                     f"stepValue, stringFormat) VALUES ({', '.join(q(v) for v in r)});")
    lines.append("\n-- Attributes and their entries")
    for aid, atype, n, units, range_id, dsi, parent, entries in ATTRIBUTES:
        u = names(units) if units else [None] * 4
        vals = [aid, dsi, range_id] + names(n) + [parent, atype] + u
        lines.append("INSERT INTO VLAttributes (id, defaultSelectItemId, numericRangeId, nameDe, nameEn, nameFr, "
                     "nameIt, parentId, type, unitDe, unitEn, unitFr, unitIt) VALUES "
                     f"({', '.join(q(v) for v in vals)});")
        for eid, eparent, sort_order, en in entries:
            vals = [eid, eparent, aid] + names(en) + [sort_order]
            lines.append("INSERT INTO VLAttributeEntries (id, parentId, attributeId, nameDe, nameEn, nameFr, nameIt, "
                         f"sortOrder) VALUES ({', '.join(q(v) for v in vals)});")
    lines.append("\n-- Category attributes")
    for lid, cat, attr, sort, searchable, mandatory, main_search, summary in LINKS:
        cols = "attributeId, categoryId, isInSummary, isMainSearch, isMandatory, isSearchable, sortOrder"
        vals = [attr, cat, summary, main_search, mandatory, searchable, sort]
        if lid is not None:
            cols = "id, " + cols
            vals = [lid] + vals
        lines.append(f"INSERT INTO VLCategoryAttributes ({cols}) VALUES ({', '.join(q(v) for v in vals)});")
    lines.append("\n-- Settings")
    for s in SETTINGS:
        lines.append(f"INSERT INTO VLSettings (id, key, module, value) VALUES ({', '.join(q(v) for v in s)});")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
