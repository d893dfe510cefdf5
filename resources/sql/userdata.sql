-- user_version: 8
-- The user database as shipped with the app: the device's cache of adverts, lists, searches,
-- histories and search jobs. Every table used by an active record declares its id as the row id.

CREATE TABLE `VLAdvertDetails` (`advertDetailLinks` BLOB, `addressId` INTEGER, `externalCode` VARCHAR,
  `externalUrl` VARCHAR, `userId` INTEGER, `isFullyPopulated` SMALLINT, `abstractString` VARCHAR,
  `categoryId` INTEGER, `type` INTEGER, `description` VARCHAR, `expiring` VARCHAR, `title` VARCHAR,
  `location` VARCHAR, `modified` VARCHAR, `posted` VARCHAR, `thumbnail` VARCHAR, `productIds` BLOB,
  `state` INTEGER, `price` DOUBLE PRECISION, `id` INTEGER NOT NULL,
  hits INTEGER DEFAULT 0, language VARCHAR, contactType INTEGER, replyDigest BLOB,
  UNIQUE (`id`), PRIMARY KEY (`id`));
CREATE INDEX ix_VLAdvertDetails_address ON VLAdvertDetails (addressId);
CREATE INDEX ix_VLAdvertDetails_user ON VLAdvertDetails (userId);

CREATE TABLE `VLAdvertDetailLists` (`offset` BLOB, `searchParameterId` INTEGER NOT NULL,
  `name` VARCHAR NOT NULL, `pageSize` INTEGER, `id` INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE (`name`));

CREATE TABLE `VLAddresses` (`zip` VARCHAR, `city` VARCHAR, `countryCode` VARCHAR, `gender` INTEGER,
  `street` VARCHAR, `firstname` VARCHAR, `lastname` VARCHAR, `phoneMobile` VARCHAR, `phonePrivate` VARCHAR,
  `id` INTEGER PRIMARY KEY AUTOINCREMENT, latitude DOUBLE PRECISION DEFAULT 0, longitude DOUBLE PRECISION DEFAULT 0);

CREATE TABLE VLPictures (id INTEGER PRIMARY KEY AUTOINCREMENT, size INTEGER, filePath VARCHAR,
  advertDetailId INTEGER, sortOrder INTEGER DEFAULT 0, pictureId INTEGER DEFAULT 0);
CREATE INDEX ix_VLPictures_advert ON VLPictures (advertDetailId, sortOrder);

CREATE TABLE VLAdvertDetailAttributes (id INTEGER PRIMARY KEY AUTOINCREMENT, advertDetailId INTEGER,
  attributeEntryId INTEGER, attributeId INTEGER, inputDate REAL, inputNumber DOUBLE PRECISION, inputText VARCHAR);
CREATE INDEX ix_VLAdvertDetailAttributes_advert ON VLAdvertDetailAttributes (advertDetailId);

CREATE TABLE VLUsers (id INTEGER PRIMARY KEY, language VARCHAR, lastLogin REAL, registeredSince REAL,
  roles VARCHAR, username VARCHAR);

CREATE TABLE VLSearchParameters (id INTEGER PRIMARY KEY,
  _resultRows INTEGER, _resultStart INTEGER, _totalCount INTEGER,
  attributeFilterId INTEGER, categoryId INTEGER, language VARCHAR, resultAdvertIds BLOB,
  searchDistance INTEGER, searchLocation VARCHAR, searchText VARCHAR, sortField VARCHAR,
  sortOrder INTEGER, withImagesOnly INTEGER, memberId INTEGER, username VARCHAR,
  advertType INTEGER, stateCode VARCHAR, useLanguageFilter INTEGER);

CREATE TABLE VLAttributeSearchParameters (id INTEGER PRIMARY KEY,
  attributeIds BLOB, attributeOrIds BLOB, attributeTexts BLOB, attributeRanges BLOB);

CREATE TABLE VLHistoryEntries (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB, dateModified REAL, historyId VARCHAR);
CREATE INDEX ix_VLHistoryEntries_history ON VLHistoryEntries (historyId, dateModified);
-- A member's favourites hold each advert once.
CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data)
  WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_';

CREATE TABLE VLSearchJobs (id INTEGER PRIMARY KEY, created REAL, email VARCHAR, searchParameters VARCHAR,
  name VARCHAR, isEnabled INTEGER, userId INTEGER);
CREATE INDEX ix_VLSearchJobs_user ON VLSearchJobs (userId, created);

-- replyDigest: the digest of the list page's advert object the advert's rows were last made from; a page
-- carrying the same object again is not compared with the rows. Any other write to the advert's row, its
-- pictures, attribute values, seller or address in place clears it. Rows added or deleted clear nothing:
-- the digest covers the picture and value row ids (a new row takes a new id, as a new address row does), the
-- reader looks for the seller and address rows, and the app deletes a seller or address row only when no
-- advert points at it; a trigger on each would cost as much as the rows the reader and the purge write.
-- A step that rebuilds one of these tables must make its triggers again. The advert row's own trigger names every
-- column but the digest (a column added later must join the list): an UPDATE of the digest alone, as the other
-- triggers make, then fires no trigger, and SQLite changes the row in one pass instead of collecting the rows in
-- a temporary table first, whose page cache the C library handed back and took again at every firing.
-- The old and the new owner are cleared in two statements for the same reason: a list ("IN (OLD.x, NEW.x)") is
-- looked up through a temporary index.
CREATE TRIGGER VLAdvertDetails_digest_update AFTER UPDATE OF advertDetailLinks, addressId, externalCode, externalUrl,
  userId, isFullyPopulated, abstractString, categoryId, type, description, expiring, title, location, modified, posted,
  thumbnail, productIds, state, price, id, hits, language, contactType ON VLAdvertDetails WHEN OLD.replyDigest IS NOT NULL AND NEW.replyDigest IS OLD.replyDigest
  BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL WHERE id = NEW.id; END;
CREATE TRIGGER VLPictures_digest_update AFTER UPDATE ON VLPictures
  BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL WHERE id = OLD.advertDetailId AND replyDigest IS NOT NULL;
    UPDATE VLAdvertDetails SET replyDigest = NULL WHERE id = NEW.advertDetailId AND replyDigest IS NOT NULL; END;
CREATE TRIGGER VLAdvertDetailAttributes_digest_update AFTER UPDATE ON VLAdvertDetailAttributes
  BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL WHERE id = OLD.advertDetailId AND replyDigest IS NOT NULL;
    UPDATE VLAdvertDetails SET replyDigest = NULL WHERE id = NEW.advertDetailId AND replyDigest IS NOT NULL; END;
CREATE TRIGGER VLUsers_digest_update AFTER UPDATE ON VLUsers
  BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL WHERE userId = OLD.id AND replyDigest IS NOT NULL;
    UPDATE VLAdvertDetails SET replyDigest = NULL WHERE userId = NEW.id AND replyDigest IS NOT NULL; END;
CREATE TRIGGER VLAddresses_digest_update AFTER UPDATE ON VLAddresses
  BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL WHERE addressId = OLD.id AND replyDigest IS NOT NULL;
    UPDATE VLAdvertDetails SET replyDigest = NULL WHERE addressId = NEW.id AND replyDigest IS NOT NULL; END;

CREATE TABLE Locations (id INTEGER PRIMARY KEY, hint VARCHAR, label VARCHAR, type VARCHAR);
